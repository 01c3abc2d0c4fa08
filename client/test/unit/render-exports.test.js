// What render/ draws is what the page draws: a renderer that no module of the page (or the
// build, which puts the entry forms into the template) imports would be tested in place of
// what the page shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';

const CLIENT = new URL('../../', import.meta.url);

async function sources(folder) {
  const entries = await readdir(new URL(folder, CLIENT), { recursive: true });
  const files = entries.filter((name) => /\.m?js$/.test(name));
  return Promise.all(files.map(async (name) => ({
    path: `${folder}${name}`, source: await readFile(new URL(`${folder}${name}`, CLIENT), 'utf8'),
  })));
}

/** The names each import statement of the source takes from a render/ module, by module file name. */
function importedFromRender(source) {
  const taken = [];
  for (const [, names, file] of source.matchAll(/import\s*\{([^}]*)\}\s*from\s*'[./]*(?:src\/)?render\/([\w-]+\.js)'/g)) {
    for (const name of names.split(',').map((part) => part.trim().split(/\s+as\s+/)[0]).filter(Boolean)) taken.push(`${file} ${name}`);
  }
  return taken;
}

test('every renderer render/ exports is imported by the page or the build', async () => {
  const render = await sources('src/render/');
  const exported = render.flatMap(({ path, source }) => [...source.matchAll(/^export (?:async )?function (\w+)/gm)]
    .map((match) => `${path.split('/').pop()} ${match[1]}`));
  assert.ok(exported.includes('timeline.js timelineList'));
  // Within render/ a module imports its siblings as './x.js'.
  const siblings = render.flatMap(({ source }) => [...source.matchAll(/import\s*\{([^}]*)\}\s*from\s*'\.\/([\w-]+\.js)'/g)]
    .flatMap(([, names, file]) => names.split(',').map((name) => `${file} ${name.trim()}`)));
  const users = [...await sources('src/page/'), ...await sources('tools/')];
  const imported = new Set([...siblings, ...users.flatMap(({ source }) => importedFromRender(source))]);
  assert.deepEqual(exported.filter((name) => !imported.has(name)), []);
});
