import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shownByBrowser } from '../../src/domain/viewable.js';

test('"Openen" shows pictures, plain text and PDFs in a window and hands mails, office files and the rest over as downloads', () => {
  const cases = [
    ['image/jpeg', true],
    ['image/png', true],
    ['IMAGE/PNG', true],
    ['text/plain;charset=utf-8', true],
    ['application/pdf', true],
    ['image/heic', false],
    ['image/tiff', false],
    ['message/rfc822', false],
    ['text/csv', false],
    ['text/html', false],
    ['application/vnd.openxmlformats-officedocument.wordprocessingml.document', false],
    ['application/vnd.ms-outlook', false],
    ['application/zip', false],
    ['', false],
    [undefined, false],
  ];
  for (const [type, shown] of cases) assert.equal(shownByBrowser(type), shown, String(type));
  assert.equal(shownByBrowser('application/pdf', { pdfViewer: false }), false, 'a browser without a PDF viewer');
});
