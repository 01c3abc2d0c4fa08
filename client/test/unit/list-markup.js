// A list as render/lists.js gives it, as one markup: what the page shows once fillList has put
// every card in (without the chunks it groups them in).
import { html } from '../../src/render/html.js';

export const listMarkup = (list) => list.whole || list.shell(html`${list.items.map((item) => list.markupOf(item))}`);

/** The markup of each card of a list, as text. */
export const cardSources = (list) => list.items.map((item) => list.markupOf(item).source);
