// The one way the page's markup reaches the document (the modules in dom/). Renderers build
// markup text from the record; these functions put it in place:
//   replaceMarkup  the container's content, always rebuilt
//   setMarkup      the same, but a container that would come out unchanged keeps its elements
//   drawList       a list as the renderers give it: its whole markup, or its cards by fillList
//   fillList       a long list, each item with its key: the first cards at once, the rest in
//                  batches, in chunks of a few dozen cards (rows: straight into the table); an
//                  edit replaces only the cards whose key or markup changed
//   setChildren    a container of one element per item (a select's options): only the items
//                  that changed are replaced; a long one is filled like a long list
//   completeLists  every pending batch, now (and whatever waits for the first frame)
//   drawAfterFirstFrame, afterFirstFrame  what the opening page leaves until its first frame is on screen
// and wire lists with `delegate`: one listener on the container serves all its cards, present
// and future, so a rebuild attaches nothing.
// A control marked `data-keep="<key>"` may hold what the user typed but has not committed yet:
// all of them keep that value (and the focus) when they rebuild or reset the control, as long
// as the new markup has a control with the same key; the page starts following what is typed
// with `watchTypedValues()`.
export { $, setTexts, delegate } from './dom/elements.js';
export { replaceMarkup, setMarkup } from './dom/markup.js';
export { fillList, drawList, setChildren } from './dom/lists.js';
export { changedRuns } from './dom/runs.js';
export { completeLists, onListFailure } from './dom/slices.js';
export { watchTypedValues } from './dom/kept.js';
export {
  whenFrameDrawn, afterFirstFrame, drawAfterFirstFrame, takePendingDraw,
} from './dom/frames.js';
