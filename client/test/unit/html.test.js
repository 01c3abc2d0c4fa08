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

test('a long unbroken run drawn as text gets a break opportunity every 80 characters, and nowhere else', () => {
  const run = 'x'.repeat(200);
  const broken = `${'x'.repeat(80)}<wbr>${'x'.repeat(80)}<wbr>${'x'.repeat(40)}`;
  const fragment = html`${run}`;
  const cases = [
    ['an element\'s content', html`<h3>${run}</h3>`, `<h3>${broken}</h3>`],
    ['after other text and markup', html`<p><b>Titel</b> · ${run} en ${'kort'}</p>`, `<p><b>Titel</b> · ${broken} en kort</p>`],
    ['a fragment, then as content', html`<p>${fragment}</p>`, `<p>${broken}</p>`],
    ['a list of values', html`<p>${[run, 'a']}</p>`, `<p>${broken}a</p>`],
    ['an attribute', html`<p title="${run}">a</p>`, `<p title="${run}">a</p>`],
    ['after an attribute, in the tag', html`<p class="a"${run}>`, `<p class="a"${run}>`],
    ['a fragment placed in an attribute', html`<p title="${fragment}">a</p>`, `<p title="${run}">a</p>`],
    ['a text area\'s content', html`<textarea name="t">${run}</textarea>`, `<textarea name="t">${run}</textarea>`],
    ['an option\'s label', html`<option value="1">${run}</option>`, `<option value="1">${run}</option>`],
    ['words with spaces', html`<p>${'woord '.repeat(50)}</p>`, `<p>${'woord '.repeat(50)}</p>`],
    ['escaped signs are never split', html`<p>${'&'.repeat(100)}</p>`, `<p>${'&amp;'.repeat(80)}<wbr>${'&amp;'.repeat(20)}</p>`],
  ];
  for (const [name, markup, expected] of cases) assert.equal(markup.source, expected, name);
});

test('a break opportunity never splits a character: a letter and its marks, an emoji sequence, a surrogate pair', () => {
  const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  const characters = (value) => [...segmenter.segment(value)].map(({ segment }) => segment);
  for (const unit of ['e\u0301\u0302', '👩‍👩‍👧‍👦', '🇧🇪', '𝔸', 'สวัสดี', 'ก']) {
    const value = unit.repeat(Math.ceil(500 / unit.length));
    const pieces = html`<p>${value}</p>`.source.slice(3, -4).split('<wbr>');
    assert.ok(pieces.length > 1, unit);
    assert.equal(pieces.join(''), value, unit);
    assert.deepEqual(pieces.flatMap(characters), characters(value), `${unit}: each piece holds whole characters`);
  }
});
