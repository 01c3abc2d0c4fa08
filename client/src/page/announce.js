// The page's one polite live region: what a status line or a result shows on screen is
// also read out to screen-reader users, in the same words. The save-failure warning is
// not announced here: it is an alert of its own and interrupts.

const REGION_ID = 'liveRegion';
let pending = null;

/**
 * Announces `message`. The region is emptied first and filled a moment later, so the same
 * message announced twice in a row (two deletes, say) is read out twice.
 */
export function announce(message) {
  const region = document.getElementById(REGION_ID);
  if (!region) return;
  region.textContent = '';
  if (pending !== null) clearTimeout(pending);
  pending = setTimeout(() => {
    pending = null;
    region.textContent = String(message);
  }, 50);
}
