// The exclusion of the intake and an import: what is under way while each runs, and that the
// dossier is free again however the work ended; a free dossier stuck as busy would refuse every
// later import or intake until a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  INTAKE, IMPORT, dossierWorkUnderWay, asDossierWork,
} from '../../src/page/dossierwork.js';

test('the work under way is named while it runs and the dossier is free once it ended, a failed one included', async () => {
  assert.equal(dossierWorkUnderWay(), null);
  let seen = null;
  assert.equal(await asDossierWork(INTAKE, async () => {
    await null;
    seen = dossierWorkUnderWay();
    return 'klaar';
  }), 'klaar');
  assert.equal(seen, INTAKE);
  assert.equal(dossierWorkUnderWay(), null);

  await assert.rejects(asDossierWork(IMPORT, async () => { throw new Error('stuk'); }), /stuk/);
  assert.equal(dossierWorkUnderWay(), null);
});

test('a second work started while one is under way is a fault of the caller: it does not run, and the first keeps the dossier', async () => {
  let release;
  const first = asDossierWork(INTAKE, () => new Promise((resolve) => { release = resolve; }));
  let ran = false;
  await assert.rejects(asDossierWork(IMPORT, async () => { ran = true; }), /import started while intake is under way/);
  assert.equal(ran, false);
  assert.equal(dossierWorkUnderWay(), INTAKE);
  release();
  await first;
  assert.equal(dossierWorkUnderWay(), null);
});
