// Builds the served folder: the page with its styles and its one bundled script inline,
// the service worker, the manifest and the two icons, and nothing else.
//   node client/tools/build.mjs [--out DIR]      (default: web/ at the repository root)
import { createHash } from 'node:crypto';
import { mkdir, readFile, readdir, rm } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as esbuild from 'esbuild';
import { writeIfChanged } from './files.mjs';
import { iconPNG } from './icons.mjs';
import { ENTRY_FORMS } from '../src/domain/fields.js';
import { entryFieldsMarkup } from '../src/render/forms.js';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHELL = join(ROOT, 'client/src/shell');
const ENTRY = join(ROOT, 'client/src/page/main.js');

export const SERVED_FILES = Object.freeze([
  'index.html', 'sw.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
]);

const STYLE_TAG = /<link rel="stylesheet" href="styles\.css" data-inline-styles>/;
const SCRIPT_TAG = /<script type="module" src="\.\.\/page\/main\.js" data-inline-script><\/script>/;

export async function bundleScript(entry = ENTRY) {
  const result = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    platform: 'browser',
    target: 'es2020',
    charset: 'utf8',
    legalComments: 'none',
    // The modules are strict code, and the bundle must be too: a write to a frozen record item
    // then throws instead of being dropped without a word.
    banner: { js: '"use strict";' },
    metafile: true,
    write: false,
    logLevel: 'silent',
    // The packages' paths as node_modules/…, also where that folder is a link to another
    // checkout's: the page then has the same bytes wherever it is built.
    preserveSymlinks: true,
  });
  return await licenceNotices(bundledPackages(result.metafile)) + result.outputFiles[0].text;
}

/** The npm packages whose code ended up in the bundle, by folder under node_modules. */
export function bundledPackages(metafile) {
  const folders = new Set();
  for (const input of Object.keys(metafile.inputs)) {
    const match = /(?:^|\/)node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
    if (match) folders.add(match[1]);
  }
  return [...folders].sort();
}

/**
 * Their licences, word for word, at the head of the script: the page is copied into every
 * program, package and installer, and these licences ask that their notice travels with it.
 */
async function licenceNotices(packages) {
  const notices = [];
  for (const name of packages) {
    const folder = join(ROOT, 'node_modules', name);
    const { version } = JSON.parse(await readFile(join(folder, 'package.json'), 'utf8'));
    const file = (await readdir(folder)).find((f) => /^licen[cs]e(\.|$)/i.test(f));
    if (!file) throw new Error(`${name} is gebundeld maar heeft geen licentiebestand.`);
    const text = (await readFile(join(folder, file), 'utf8')).trim().replaceAll('*/', '* /');
    notices.push(`/*! ${name} ${version}\n${text}\n*/\n`);
  }
  return notices.join('');
}

/**
 * Makes a script safe to stand inside <script>…</script>: no "</script" may end the element
 * early. "<\/" means the same as "</" in every JS string, template and regular expression.
 */
export function inlineSafeScript(code) {
  const safe = code.replace(/<\/(script)/gi, '<\\/$1');
  // "<!--" together with "<script" would switch the HTML parser into a state in which our
  // own closing tag no longer ends the element; refuse rather than ship a broken page.
  if (safe.includes('<!--') && /<script/i.test(safe)) {
    throw new Error('Het script bevat "<!--" en "<script": schrijf een van beide anders.');
  }
  return safe;
}

export function inlineSafeStyles(css) {
  return css.replace(/<\/(style)/gi, '<\\/$1');
}

const ENTRY_FIELDS_PLACE = /^([ \t]*)<!-- fields of (\w+) -->\n/gm;

/**
 * The template with the fields of each entry form put in its place (`<!-- fields of
 * eventForm -->`), drawn from the form's field list: the page has them as markup before any
 * script runs, and the list stays the one place they are declared.
 */
export function withEntryFields(template, forms = ENTRY_FORMS) {
  const placed = new Set();
  const page = template.replace(ENTRY_FIELDS_PLACE, (_, indent, id) => {
    const form = forms.find((f) => f.entryForm === id);
    if (!form || placed.has(id)) throw new Error(`index.html heeft een onbekende of dubbele plek voor velden: ${id}.`);
    placed.add(id);
    return entryFieldsMarkup(form).source.replace(/^(?=.)/gm, indent);
  });
  const missing = forms.filter((form) => !placed.has(form.entryForm)).map((form) => form.entryForm);
  if (missing.length) throw new Error(`index.html mist de plek voor de velden van ${missing.join(', ')}.`);
  return page;
}

/** The page template with the styles and the script put in place of their two tags. */
export function assemblePage(template, css, script) {
  if (!STYLE_TAG.test(template) || !SCRIPT_TAG.test(template)) {
    throw new Error('index.html mist de plek voor de stijlen of het script.');
  }
  // Function replacers: "$&" and friends in the code must stay as they are.
  return template
    .replace(STYLE_TAG, () => `<style>\n${inlineSafeStyles(css)}</style>`)
    .replace(SCRIPT_TAG, () => `<script>\n${inlineSafeScript(script)}</script>`);
}

const INLINE_SCRIPT = /<script>([\s\S]*?)<\/script>/gi;
const INLINE_STYLE = /<style>([\s\S]*?)<\/style>/gi;

function sourceHashes(page, pattern) {
  return [...page.matchAll(pattern)].map((m) => `'sha256-${createHash('sha256').update(m[1], 'utf8').digest('base64')}'`);
}

/**
 * The page's Content-Security-Policy: only its own inline script and style element run, by
 * hash, and nothing else loads from anywhere but the page's own origin. The rendered markup
 * carries a few style attributes (widths of bars), hence the attribute rule.
 */
export function pagePolicy(page) {
  const scripts = sourceHashes(page, INLINE_SCRIPT);
  // Style markup inside the script (the report's template) is text, not a style element.
  const styles = sourceHashes(page.replace(INLINE_SCRIPT, ''), INLINE_STYLE);
  return [
    "default-src 'none'",
    `script-src ${scripts.join(' ') || "'none'"}`,
    `style-src ${styles.join(' ') || "'none'"}`,
    "style-src-attr 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "connect-src 'self'",
    "worker-src 'self'",
    "manifest-src 'self'",
    "frame-ancestors 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

/** The policy goes beside the served folder, not into it: the launcher build compiles it in. */
export const policyFileFor = (out) => `${resolve(out)}.csp`;

async function clearFolder(out) {
  await mkdir(out, { recursive: true });
  for (const name of await readdir(out)) {
    if (!SERVED_FILES.includes(name)) await rm(join(out, name), { recursive: true, force: true });
  }
}

export async function build({ out = join(ROOT, 'web') } = {}) {
  const [template, css, sw, manifest, script] = await Promise.all([
    readFile(join(SHELL, 'index.html'), 'utf8'),
    readFile(join(SHELL, 'styles.css'), 'utf8'),
    readFile(join(SHELL, 'sw.js'), 'utf8'),
    readFile(join(SHELL, 'manifest.webmanifest'), 'utf8'),
    bundleScript(),
  ]);
  JSON.parse(manifest); // a broken manifest must fail the build, not the install
  const page = assemblePage(withEntryFields(template), css, script);
  await clearFolder(out);
  await Promise.all([
    writeIfChanged(join(out, 'index.html'), page),
    writeIfChanged(policyFileFor(out), `${pagePolicy(page)}\n`),
    writeIfChanged(join(out, 'sw.js'), sw),
    writeIfChanged(join(out, 'manifest.webmanifest'), manifest),
    writeIfChanged(join(out, 'icon-192.png'), iconPNG(192)),
    writeIfChanged(join(out, 'icon-512.png'), iconPNG(512)),
  ]);
  return out;
}

function outArgument(argv) {
  const i = argv.indexOf('--out');
  if (i === -1) return undefined;
  if (!argv[i + 1]) throw new Error('--out verwacht een map');
  return resolve(argv[i + 1]);
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  build({ out: outArgument(process.argv.slice(2)) }).catch((err) => {
    console.error(err.message || err);
    process.exit(1);
  });
}
