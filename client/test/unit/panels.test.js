// The panel descriptors: a malformed one or a list that does not fit together fails at once, and
// the page's own list holds every panel module, places that are in the page, and every name
// a narrower render asks for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { definePanel, panelTables, checkPlaces, checkRenderName, isPanel, PanelError } from '../../src/page/panels.js';
import { PANELS } from '../../src/page/main.js';

const PAGE = new URL('../../src/page/', import.meta.url);
const SRC = new URL('../../src/', import.meta.url);
const draw = () => {};

test('a malformed descriptor throws where it is made, naming what is wrong', () => {
  const cases = [
    [{}, /needs a name/],
    [{ name: 'two words' }, /needs a name/],
    [{ name: 'p', firstScreen: true }, /unknown members: firstScreen/],
    [{ name: 'p', wire: 'wireP' }, /wire must be a function/],
    [{ name: 'p', readControls: '#a' }, /readControls must be a list/],
    [{ name: 'p', renders: { p: draw } }, /renders must be a list/],
    [{ name: 'p', renders: [{ name: 'p' }] }, /render "p" needs a draw function/],
    [{ name: 'p', renders: [{ draw }] }, /needs a name/],
    [{ name: 'p', renders: [{ name: 'p', draw, place: ['x'] }] }, /unknown members: place/],
    [{ name: 'p', renders: [{ name: 'p', draw, places: 'x' }] }, /places must be a list/],
    [{ name: 'p', renders: [{ name: 'p', draw, firstScreen: 'yes' }] }, /firstScreen must be true or false/],
  ];
  for (const [descriptor, message] of cases) {
    assert.throws(() => definePanel(descriptor), (error) => error instanceof PanelError && message.test(error.message),
      JSON.stringify(descriptor));
  }
});

test('a list that does not fit together throws, and so does a render by a name no panel draws', () => {
  const a = definePanel({ name: 'a', renders: [{ name: 'one', draw, places: ['x'] }] });
  const cases = [
    [[a, a], /panel name "a" belongs to both/],
    [[a, definePanel({ name: 'b', renders: [{ name: 'one', draw }] })], /render name "one" belongs to both "a" and "b"/],
    [[a, definePanel({ name: 'b', renders: [{ name: 'two', draw, places: ['x'] }] })], /place "x" belongs to both "one" and "two"/],
    [[a, { name: 'b', renders: [] }], /Not a panel descriptor: b/],
  ];
  for (const [list, message] of cases) assert.throws(() => panelTables(list), message);
  const tables = panelTables([a]);
  assert.throws(() => checkPlaces(tables, (id) => id !== 'x'), /Places missing from the page: x \(one\)/);
  assert.throws(() => checkRenderName(tables, 'two'), /No panel draws "two"/);
  checkRenderName(tables, 'one');
});

test('the tables follow the list: render order, places, first screen, read-only controls and wiring', () => {
  const wire = () => {};
  const tables = panelTables([
    definePanel({ name: 'a', wire, renders: [{ name: 'one', draw, firstScreen: true }, { name: 'two', draw, places: ['p', 'q'] }] }),
    definePanel({ name: 'b', readControls: ['#r'] }),
    definePanel({ name: 'c', renders: [{ name: 'three', draw, places: ['s'], firstScreen: true }] }),
  ]);
  assert.deepEqual(tables.order, ['one', 'two', 'three']);
  assert.deepEqual(tables.firstScreen, ['one', 'three']);
  assert.deepEqual([tables.places.get('one'), tables.places.get('two')], [[], ['p', 'q']]);
  assert.deepEqual([tables.panelOfPlace('q'), tables.panelOfPlace('s'), tables.panelOfPlace('z')], ['two', 'three', null]);
  assert.deepEqual(tables.readControls, ['#r']);
  assert.deepEqual(tables.wires, [wire]);
});

async function pageModules() {
  const names = (await readdir(PAGE)).filter((name) => name.endsWith('.js'));
  return Promise.all(names.map(async (name) => ({
    name, exports: await import(new URL(name, PAGE)), source: await readFile(new URL(name, PAGE), 'utf8'),
  })));
}

/** The string literals among a call's own arguments (not inside an object passed to it). */
function callNames(source, callee) {
  const names = [];
  for (let at = source.indexOf(callee); at >= 0; at = source.indexOf(callee, at + 1)) {
    let depth = 0;
    let braces = 0;
    for (let i = at + callee.length - 1; i < source.length; i++) {
      const c = source[i];
      if (c === '(') depth += 1;
      else if (c === ')' && --depth === 0) break;
      else if (c === '{') braces += 1;
      else if (c === '}') braces -= 1;
      else if (c === '\'' && depth === 1 && braces === 0) {
        const end = source.indexOf('\'', i + 1);
        names.push(source.slice(i + 1, end));
        i = end;
      }
    }
  }
  return names;
}

test('the page lists every panel module once, and no panel module imports another', async () => {
  const modules = await pageModules();
  const panelModules = modules.filter((module) => Object.values(module.exports).some(isPanel));
  const exported = panelModules.flatMap((module) => Object.values(module.exports).filter(isPanel));
  assert.equal(new Set(exported).size, panelModules.length, 'one descriptor per panel module');
  assert.deepEqual(new Set(PANELS), new Set(exported), 'every descriptor is in the page\'s list');
  const panelFiles = new Set(panelModules.map((module) => module.name));
  for (const { name, source } of panelModules) {
    const imported = [...source.matchAll(/from '\.\/([\w-]+\.js)'/g)].map((match) => match[1]);
    assert.deepEqual(imported.filter((file) => panelFiles.has(file)), [], `${name} imports another panel`);
  }
});

test('every place and every read-only control named by id is in the page template', async () => {
  const template = await readFile(new URL('shell/index.html', SRC), 'utf8');
  const ids = new Set([...template.matchAll(/\bid="([^"]+)"/g)].map((match) => match[1]));
  const tables = panelTables(PANELS);
  checkPlaces(tables, (id) => ids.has(id));
  const named = tables.readControls.flatMap((selector) => [...selector.matchAll(/#([\w-]+)/g)].map((match) => match[1]));
  assert.ok(named.length > 0);
  assert.deepEqual(named.filter((id) => !ids.has(id)), []);
});

test('every panel that a commit or a narrower render asks for by name is drawn by a panel', async () => {
  const tables = panelTables(PANELS);
  const asked = new Set();
  for (const { source } of await pageModules()) {
    for (const name of [...callNames(source, 'commit('), ...callNames(source, 'app.render(')]) asked.add(name);
    // The edit forms redraw the list they are in by name.
    for (const match of source.matchAll(/\bpanel: '(\w+)'/g)) asked.add(match[1]);
  }
  assert.ok(asked.has('timeline') && asked.has('snapshots') && asked.has('now'), [...asked].join(', '));
  assert.deepEqual([...asked].filter((name) => !tables.draws.has(name)), []);
});
