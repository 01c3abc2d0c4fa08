// What each container was last written with, so that a render that would write the same again
// can leave it as it stands: most renders change a few records only, and rebuilding an
// unchanged list of hundreds of cards or thousands of options costs far more than comparing
// its markup. One entry per container, of the kind of the last write:
//   'markup'    setMarkup: the content's markup
//   'fill'      fillList: { frame, keys, sources }, its shell and each item's key and markup
//   'children'  setChildren: the markup of each element
const written = new WeakMap();

/** What the container was last written with by a write of this kind; undefined after any other write. */
export function lastWritten(container, kind) {
  const last = written.get(container);
  return last && last.kind === kind ? last.value : undefined;
}

export function remember(container, kind, value) {
  written.set(container, { kind, value });
}

export function forget(container) {
  written.delete(container);
}
