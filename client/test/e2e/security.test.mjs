// What the launcher's answers tell the browser about the page: its Content-Security-Policy
// matches the page it serves, no other site may frame it, no answer is type-sniffed, the
// worker of a copy on another address never answers for the launcher, and the handover
// report runs nothing wherever it is opened.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  useHarness, openApp, launchBrowser, contextOptions, watchPolicy, APP_URL, ORIGIN, PORT,
} from './harness.mjs';
import { handoffReportHTML } from '../../src/render/report.js';

const TEST_HOST = 'zelvo.test';
const h = useHarness();

const sha256 = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

function directives(policy) {
  return Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/)).map(([name, ...v]) => [name, v]));
}

test('the page answer carries a policy made for the page it serves; every answer forbids sniffing', async () => {
  const res = await fetch(APP_URL);
  const page = await res.text();
  const policy = directives(res.headers.get('content-security-policy'));
  const script = page.match(/<script>([\s\S]*?)<\/script>/)[1];
  const style = page.replace(/<script>[\s\S]*?<\/script>/g, '').match(/<style>([\s\S]*?)<\/style>/)[1];
  assert.deepEqual(policy['script-src'], [sha256(script)]);
  assert.deepEqual(policy['style-src'], [sha256(style)]);
  for (const [name, value] of [['default-src', ["'none'"]], ['img-src', ["'self'", 'data:', 'blob:']],
    ['connect-src', ["'self'"]], ['worker-src', ["'self'"]], ['manifest-src', ["'self'"]],
    ['frame-ancestors', ["'none'"]], ['base-uri', ["'none'"]], ['form-action', ["'none'"]]]) {
    assert.deepEqual(policy[name], value, name);
  }
  assert.equal(res.headers.get('referrer-policy'), 'no-referrer');

  for (const path of ['/', '/index.html', '/sw.js', '/manifest.webmanifest', '/icon-192.png', '/__zelvo_identity',
    '/__zelvo_alive', '/nergens', '/%2e%2e/x', '//']) {
    const answer = await fetch(`${ORIGIN}${path}`, { redirect: 'manual' });
    assert.equal(answer.headers.get('x-content-type-options'), 'nosniff', path);
  }
});

test('under its policy the page runs its script and wears its styles', async () => {
  const page = await openApp(await h.newContext(), { now: '2026-08-22T10:00:00' });
  await page.fill('#eventDate', '2026-08-20');
  await page.fill('#eventTitle', 'Overdracht aan de school');
  await page.fill('#eventDesc', 'Afgesproken aan de poort.');
  await page.click('#eventForm button[type="submit"]');
  await page.locator('#timeline .event').first().waitFor();
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(background, 'rgb(246, 248, 247)');
  // The harness fails the test on any violation the page reported on the way.
});

test('a page on another port of 127.0.0.1 cannot frame the app', async (t) => {
  const server = createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>elders</title><iframe id="app" src="${APP_URL}" width="800" height="600"></iframe>`);
  });
  // A port of the system's choosing: a fixed one may be held by some client's socket.
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => new Promise((resolve) => server.close(resolve)));

  // Not a harness context: the refusal is itself reported as a violation.
  const context = await h.browser.newContext(contextOptions());
  t.after(() => context.close());
  const refused = watchPolicy(context);
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  const reported = () => refused.some((v) => v.includes('frame-ancestors'));
  for (const deadline = Date.now() + 20000; !reported() && Date.now() < deadline;) {
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.ok(reported(), `refusal reported: ${refused.join(' | ')}`);
  for (const frame of page.frames().filter((f) => f !== page.mainFrame())) {
    const shown = await frame.evaluate(() => document.getElementById('installBtn') !== null).catch(() => false);
    assert.equal(shown, false, `the app shows inside the frame (${frame.url()})`);
  }
});

test('the worker of a copy on another address passes the launcher\'s own routes to the network', async (t) => {
  const browser = await launchBrowser({ hostNames: [TEST_HOST] });
  t.after(() => browser.close());
  const context = await browser.newContext(contextOptions());
  const violations = watchPolicy(context);
  const page = await context.newPage();
  await page.goto(`http://${TEST_HOST}:${PORT}/?v=21`);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });

  const seen = await page.evaluate(async () => {
    const answers = [];
    for (const path of ['/__zelvo_alive', '/__zelvo_identity', '/__zelvo_alive', '/__zelvo_identity', '/gewoon.txt']) {
      answers.push((await fetch(path)).status);
    }
    // The worker stores its copies after answering: wait until the ordinary one is there.
    for (let i = 0; i < 100 && !(await caches.match('/gewoon.txt')); i++) await new Promise((r) => setTimeout(r, 20));
    const stored = [];
    for (const name of await caches.keys()) {
      for (const request of await (await caches.open(name)).keys()) stored.push(new URL(request.url).pathname);
    }
    return { answers, stored };
  });
  assert.deepEqual(seen.answers, [204, 200, 204, 200, 404]);
  assert.ok(seen.stored.includes('/gewoon.txt'), 'the worker stores ordinary answers');
  assert.ok(!seen.stored.includes('/__zelvo_alive'), 'alive answer stored');
  assert.ok(!seen.stored.includes('/__zelvo_identity'), 'identity answer stored');
  assert.deepEqual(violations, []);
});

test('the handover report opened from disk runs no script and keeps its own style', async (t) => {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-report-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  const file = join(dir, 'rapport.html');
  const record = { caseName: 'Zorg', events: [], evidence: [], tasks: [], actors: [], snapshots: [], checklist: {},
    settings: {} };
  await writeFile(file, handoffReportHTML(record));

  const context = await h.browser.newContext(contextOptions());
  t.after(() => context.close());
  const blocked = watchPolicy(context);
  const viewer = await context.newPage();
  await viewer.goto(pathToFileURL(file).href);
  const seen = await viewer.evaluate(async () => {
    const script = document.createElement('script');
    script.textContent = 'window.ran = 1';
    document.body.append(script);
    const image = new Image();
    const loaded = new Promise((resolve) => { image.onload = () => resolve(true); image.onerror = () => resolve(false); });
    image.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';
    return { ran: window.ran === 1, image: await loaded, heading: getComputedStyle(document.querySelector('h1')).color };
  });
  assert.deepEqual(seen, { ran: false, image: false, heading: 'rgb(36, 107, 85)' });
  assert.ok(blocked.some((v) => v.includes('script-src')), `script refusal reported: ${blocked.join(' | ')}`);
});
