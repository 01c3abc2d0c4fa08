import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, readdir, readFile, rm, stat, utimes, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createHash } from 'node:crypto';
import {
  build, bundledPackages, assemblePage, inlineSafeScript, pagePolicy, policyFileFor, withEntryFields, SERVED_FILES,
} from '../../tools/build.mjs';
import { ACTOR_FORM, TASK_FORM } from '../../src/domain/fields.js';
import { iconPNG } from '../../tools/icons.mjs';

const TEMPLATE = '<head><link rel="stylesheet" href="styles.css" data-inline-styles></head>'
  + '<body><script type="module" src="../page/main.js" data-inline-script></script></body>';

test('the served folder holds exactly the five files, anything else is removed', async (t) => {
  const out = await mkdtemp(join(tmpdir(), 'zelvo-build-'));
  t.after(() => rm(out, { recursive: true, force: true }));
  await writeFile(join(out, 'old.js'), 'stale');
  await mkdir(join(out, 'assets'));
  await writeFile(join(out, 'assets', 'x.css'), 'stale');
  await writeFile(join(out, 'sw.js'), 'stale');

  await build({ out });
  assert.deepEqual((await readdir(out)).sort(), [...SERVED_FILES].sort());
  assert.equal(await readFile(join(out, 'sw.js'), 'utf8'), await readFile(new URL('../../src/shell/sw.js', import.meta.url), 'utf8'));
  assert.deepEqual(await readFile(join(out, 'icon-512.png')), iconPNG(512));

  const manifest = JSON.parse(await readFile(join(out, 'manifest.webmanifest'), 'utf8'));
  assert.deepEqual(Object.keys(manifest), ['name', 'short_name', 'description', 'start_url', 'scope', 'display',
    'background_color', 'theme_color', 'lang', 'icons']);
  assert.deepEqual(manifest.icons.map((i) => [i.src, i.sizes, i.type, i.purpose]), [
    ['icon-192.png', '192x192', 'image/png', 'any maskable'],
    ['icon-512.png', '512x512', 'image/png', 'any maskable'],
  ]);

  const page = await readFile(join(out, 'index.html'), 'utf8');
  // Modules are named by their place in this checkout, even through a linked node_modules:
  // the page has the same bytes wherever it is built.
  assert.deepEqual([...page.matchAll(/^ *\/\/ (\.\.\/\S*)$/gm)].map((m) => m[1]), []);
  const scripts = [...page.matchAll(/<script\b([^>]*)>/gi)];
  assert.equal(scripts.length, 1, 'one script element');
  assert.equal(scripts[0][1], '', 'inline, no src, not a module');
  assert.equal((page.match(/<\/script>/gi) || []).length, 1, 'nothing inside closes it early');
  assert.match(page, /<style>[\s\S]*--primary: #246b55;[\s\S]*<\/style>/);
  assert.ok(!/<link[^>]+stylesheet/i.test(page), 'styles inline');
  // Only the manifest and the icon are referenced, both beside the page; nothing external.
  const refs = [...page.matchAll(/\s(?:src|href)="([^"]*)"/g)].map((m) => m[1]);
  const [inPage, files] = [refs.filter((r) => r.startsWith('#')), refs.filter((r) => !r.startsWith('#'))];
  assert.deepEqual([...new Set(files)].sort(), ['icon-192.png', 'manifest.webmanifest']);
  // Links inside the page (skip link, section menu) each reach an element of the page.
  for (const ref of inPage) assert.ok(page.includes(` id="${ref.slice(1)}"`), `${ref} is on the page`);
  assert.ok(!/(?:src|href)="(?:https?:)?\/\//i.test(page));
  assert.ok(!/\bimport\s*\(|^\s*import\s/m.test(page.slice(page.indexOf('<script>'))), 'bundled, no module imports');
  assert.ok(page.indexOf('<script>') > page.indexOf('<footer'), 'script at the end of the body');

  // The policy lies beside the folder, made for exactly this page.
  assert.equal(await readFile(policyFileFor(out), 'utf8'), `${pagePolicy(page)}\n`);
  t.after(() => rm(policyFileFor(out), { force: true }));
});

test('a second build of unchanged sources writes nothing: the files keep their times, so the launcher is not built again', async (t) => {
  const out = await mkdtemp(join(tmpdir(), 'zelvo-build-'));
  t.after(() => rm(out, { recursive: true, force: true }));
  await build({ out });
  const files = [...SERVED_FILES.map((name) => join(out, name)), policyFileFor(out)];
  const past = new Date('2020-01-01T00:00:00Z');
  for (const file of files) await utimes(file, past, past);
  await writeFile(join(out, 'sw.js'), 'changed by hand');

  await build({ out });
  const kept = [];
  for (const file of files) if ((await stat(file)).mtime.getTime() === past.getTime()) kept.push(file);
  assert.deepEqual(kept, files.filter((file) => !file.endsWith('sw.js')), 'only the changed file is written');
  assert.equal(await readFile(join(out, 'sw.js'), 'utf8'), await readFile(new URL('../../src/shell/sw.js', import.meta.url), 'utf8'));
});

test('the page carries, word for word, the licence of every npm package bundled into it', async (t) => {
  assert.deepEqual(bundledPackages({ inputs: {
    'client/src/page/main.js': {},
    'node_modules/fflate/esm/browser.js': {},
    'node_modules/@scope/pkg/index.js': {},
    'node_modules/fflate/esm/other.js': {},
  } }), ['@scope/pkg', 'fflate']);

  const out = await mkdtemp(join(tmpdir(), 'zelvo-build-'));
  t.after(() => rm(out, { recursive: true, force: true }));
  await build({ out });
  const page = await readFile(join(out, 'index.html'), 'utf8');
  const licence = (await readFile(new URL('../../../node_modules/fflate/LICENSE', import.meta.url), 'utf8')).trim();
  const { version } = JSON.parse(await readFile(new URL('../../../node_modules/fflate/package.json', import.meta.url), 'utf8'));
  assert.ok(page.includes(`/*! fflate ${version}\n${licence}\n*/`), 'fflate\'s notice is in the script');
});

test('the policy admits the page\'s own script and style element by hash, and nothing else', () => {
  const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
  // The script holds style markup of its own (a report template): that is text, not a style element.
  const page = assemblePage(TEMPLATE, 'b { color: €red }', 'const report = "<style>h1{}</style>";');
  const directives = Object.fromEntries(pagePolicy(page).split('; ').map((d) => [d.split(' ')[0], d]));
  assert.equal(directives['script-src'], `script-src ${hash('\nconst report = "<style>h1{}</style>";')}`);
  assert.equal(directives['style-src'], `style-src ${hash('\nb { color: €red }')}`);
  assert.equal(directives['default-src'], "default-src 'none'");
  assert.equal(directives['frame-ancestors'], "frame-ancestors 'none'");
  assert.equal(pagePolicy('<p>no script</p>').includes("script-src 'none'"), true);
});

test('inlining keeps "$&"-like code as it is and lets no "</script" end the element', () => {
  const script = 'const a = "$&$1$$"; const b = "</script><b>"; const c = `</SCRIPT `;';
  const page = assemblePage(TEMPLATE, 'b { color: red }', script);
  assert.ok(page.includes('const a = "$&$1$$";'));
  assert.equal((page.match(/<\/script/gi) || []).length, 1);
  const inner = page.slice(page.indexOf('<script>') + 8, page.lastIndexOf('</script>'));
  // The escaped code still means the same thing.
  // eslint-disable-next-line no-new-func -- running the escaped code is the check
  const values = new Function(`${inner}; return [a, b, c];`)();
  assert.deepEqual(values, ['$&$1$$', '</script><b>', '</SCRIPT ']);
  assert.ok(page.includes('<style>\nb { color: red }</style>'));
});

test('a script that would confuse the HTML parser, or a template without its places, fails the build', () => {
  assert.throws(() => inlineSafeScript('const x = "<!--"; const y = "<script>";'), /<!--/);
  assert.equal(inlineSafeScript('const x = "<!-- ok -->";'), 'const x = "<!-- ok -->";');
  assert.throws(() => assemblePage('<body></body>', '', ''), /plek/);
});

test('each entry form gets its fields at its place, indented; a place missing, unknown or doubled fails the build', () => {
  const place = (id) => `  <form id="${id}">\n    <!-- fields of ${id} -->\n  </form>\n`;
  const page = withEntryFields(place('actorForm'), [ACTOR_FORM]);
  assert.equal(page.split('\n').length, 6, 'one line per field');
  assert.match(page, /^ {2}<form id="actorForm">\n {4}<div class="field"><label for="actorName">Naam<\/label><input id="actorName" type="text" required placeholder="Bijv\. OCJ \/ contactpersoon X"><\/div>\n/);
  assert.ok(!page.includes('<!--'));
  for (const [template, message] of [
    [place('actorForm'), /taskForm/],
    [place('actorForm') + place('taskForm') + place('eventForm'), /eventForm/],
    [place('actorForm') + place('taskForm') + place('taskForm'), /taskForm/],
  ]) assert.throws(() => withEntryFields(template, [ACTOR_FORM, TASK_FORM]), message);
});
