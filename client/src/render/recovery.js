// The list of files the store holds that no item lists, in the recovery notice.
import { html, join } from './html.js';

export const unlistedListMarkup = (lines) => join(lines.map((line) => html`<li>${line}</li>`));
