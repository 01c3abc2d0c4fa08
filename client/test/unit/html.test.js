// The one escaping choke point: what each kind of value becomes inside html``.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { html, join } from '../../src/render/html.js';

test('html leaves out false, null and undefined, escapes every other value and keeps markup as it is', () => {
  const cases = [
    [false, ''], // `${linked && html`…`}` of an unlinked record adds nothing
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [true, 'true'],
    ['', ''],
    ['<b a="1">', '&lt;b a=&quot;1&quot;&gt;'],
    [html`<b>${'&'}</b>`, '<b>&amp;</b>'],
    [[html`<i>`, '\'', false, null, [0]], '<i>&#039;0'],
  ];
  for (const [value, markup] of cases) {
    assert.equal(html`<p>${value}</p>`.source, `<p>${markup}</p>`, String(value));
    assert.equal(join([value]).source, markup, `join: ${String(value)}`);
  }
});
