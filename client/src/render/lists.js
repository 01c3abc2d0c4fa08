// A list as a panel draws it: either `whole`, markup shown instead of cards (an empty list's
// note), or `shell(cards)` around one card per item, `markupOf(item)`, each under its record's
// key `keyOf(item, k)`. The page fills the cards into its container in batches (fillList), so a
// card is built when it goes in, not with the list.
import { html } from './html.js';

const plain = (cards) => html`${cards}`;

export const wholeList = (whole) => ({ whole, items: [] });

export const cardList = (items, { keyOf, markupOf, shell = plain }) => ({ whole: null, items, keyOf, markupOf, shell });
