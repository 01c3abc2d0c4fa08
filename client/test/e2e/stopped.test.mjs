// When the launcher has stopped, the open window says so and offers nothing that reloads it:
// the next holder of the port may be a stranger whose page would run in the app's origin.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.mjs';

const h = useHarness();
const STOPPED = 'ZELVO Light is gestopt. Sluit dit venster en start ZELVO Light opnieuw; herlaad deze pagina niet.';

test('a ping that fails after the launcher stopped shows the warning, with nothing that reloads', async () => {
  const page = await h.open(null, { now: '2026-08-22T10:00:00+02:00' });
  const warning = page.locator('#stoppedWarning');
  await page.clock.runFor(30000); // a ping the launcher answers
  assert.equal(await warning.isVisible(), false, 'no warning while the launcher answers');

  await h.launcher.stop();
  await page.clock.runFor(30000); // the next ping finds no launcher
  await warning.waitFor({ state: 'visible' });
  assert.equal((await warning.textContent()).trim(), STOPPED);
  assert.equal(await warning.getAttribute('role'), 'alert');
  assert.equal(await warning.locator('button, a, input, [role="button"], [onclick]').count(), 0);
  assert.deepEqual(page.errors, []);
});
