// The scalable icon that the Linux menu shows, drawn by Chromium, against the PNG icons'
// own pixels: the two forms of the icon must show the same drawing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './harness.mjs';
import { drawIcon, iconSVG } from '../../tools/icons.mjs';

test('the SVG icon, drawn by the browser, matches the PNG drawing pixel for pixel but for the edges', async (t) => {
  const size = 512;
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await browser.newPage({ viewport: { width: size, height: size } });
  await page.setContent(`<style>body { margin: 0 }</style>${iconSVG(size)}`);
  const shot = await page.screenshot({ omitBackground: true });
  const drawn = await page.evaluate(async ([png, side]) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = side;
    canvas.height = side;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return [...context.getImageData(0, 0, side, side).data];
  }, [shot.toString('base64'), size]);
  const expected = drawIcon(size);
  let differing = 0;
  for (let i = 0; i < size * size; i++) {
    let most = 0;
    for (let c = 0; c < 4; c++) most = Math.max(most, Math.abs(expected[i * 4 + c] - drawn[i * 4 + c]));
    if (most > 40) differing += 1;
  }
  // The PNG decides each pixel by its centre, the browser smooths the edges: only those differ.
  assert.ok(differing < size * size * 0.01, `${differing} of ${size * size} pixels differ`);
});
