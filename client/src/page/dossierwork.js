// The intake adds to the dossier over many steps, and an import (or the restore of a full
// backup) replaces it as a whole: the two never run at once. An import under a running intake
// took the items added so far away with the old dossier (their files left unlisted in the store)
// while the rest landed in the imported one; an intake under a restore lost its items the same
// way. The one that comes second is refused with a line saying why, and nothing changes; the
// full backup only reads the dossier as it was when it started, and is left out of this.

/** The two kinds of work on the dossier that exclude each other. */
export const INTAKE = 'intake';
export const IMPORT = 'import';

let underWay = null;

/** The kind of work on the dossier under way (INTAKE or IMPORT), or null. */
export function dossierWorkUnderWay() {
  return underWay;
}

/**
 * Runs `work()` as the dossier's work of this kind; resolves as it does. The caller first made
 * sure that no other is under way (dossierWorkUnderWay()).
 */
export async function asDossierWork(kind, work) {
  if (underWay !== null) throw new Error(`${kind} started while ${underWay} is under way`);
  underWay = kind;
  try {
    return await work();
  } finally {
    underWay = null;
  }
}
