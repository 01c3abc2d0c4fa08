// The one shape of a panel, and what the page works out from the list of them. Each panel
// module exports one descriptor made by `definePanel`:
//   name          the panel's name, for messages
//   wire()        attaches its handlers; called once at start, in the list's order (optional)
//   renders       what it draws, in the order a full render draws it; each { name, draw(view),
//                 places, firstScreen }: `name` is what a narrower render asks for
//                 (`commit('snapshots', 'budget')`, `app.render('timeline')`), `places` the ids of
//                 the elements where a failure to draw shows its notice (none: it keeps what it
//                 showed), `firstScreen` whether the opening draws it before its first frame
//   readControls  selectors of its controls that stay usable in a read-only window
// A descriptor that is malformed throws where it is made; a list that does not fit together
// (a name twice, a place twice or missing from the page) throws when the page starts.
// No DOM here: the tests read the list in node.

const PANEL_KEYS = new Set(['name', 'wire', 'renders', 'readControls']);
const RENDER_KEYS = new Set(['name', 'draw', 'places', 'firstScreen']);
const descriptors = new WeakSet();

class PanelError extends Error {}

const isName = (value) => typeof value === 'string' && /^[A-Za-z][A-Za-z0-9]*$/.test(value);
const isTextList = (value) => Array.isArray(value) && value.every((entry) => typeof entry === 'string' && entry !== '');

function unknownKeys(object, known) {
  return Object.keys(object).filter((key) => !known.has(key));
}

function checkRender(panel, render) {
  const where = `Panel "${panel}": render ${JSON.stringify(render && render.name)}`;
  if (render === null || typeof render !== 'object') throw new PanelError(`Panel "${panel}": a render must be an object`);
  const unknown = unknownKeys(render, RENDER_KEYS);
  if (unknown.length) throw new PanelError(`${where} has unknown members: ${unknown.join(', ')}`);
  if (!isName(render.name)) throw new PanelError(`${where} needs a name`);
  if (typeof render.draw !== 'function') throw new PanelError(`${where} needs a draw function`);
  if (!isTextList(render.places)) throw new PanelError(`${where}: places must be a list of element ids`);
  if (typeof render.firstScreen !== 'boolean') throw new PanelError(`${where}: firstScreen must be true or false`);
}

/** The descriptor, checked and frozen; throws a PanelError naming what is wrong. */
export function definePanel({ renders = [], readControls = [], wire = null, ...rest }) {
  const name = rest.name;
  const unknown = unknownKeys(rest, PANEL_KEYS);
  if (unknown.length) throw new PanelError(`Panel "${name}" has unknown members: ${unknown.join(', ')}`);
  if (!isName(name)) throw new PanelError('A panel needs a name');
  if (wire !== null && typeof wire !== 'function') throw new PanelError(`Panel "${name}": wire must be a function`);
  if (!isTextList(readControls)) throw new PanelError(`Panel "${name}": readControls must be a list of selectors`);
  if (!Array.isArray(renders)) throw new PanelError(`Panel "${name}": renders must be a list`);
  const checked = renders.map((render) => ({ places: [], firstScreen: false, ...render }));
  for (const render of checked) checkRender(name, render);
  const panel = Object.freeze({
    name, wire, readControls: Object.freeze([...readControls]), renders: Object.freeze(checked.map((render) => Object.freeze(render))),
  });
  descriptors.add(panel);
  return panel;
}

/** Whether the value is a descriptor made by definePanel. */
export const isPanel = (value) => descriptors.has(value);

function claim(seen, key, owner, what) {
  if (seen.has(key)) throw new PanelError(`${what} "${key}" belongs to both "${seen.get(key)}" and "${owner}"`);
  seen.set(key, owner);
}

/**
 * What the page draws and wires, from the list of descriptors: the render names in the order
 * a full render draws them, the draw and the places of each, the panel drawn into each place,
 * the first screen, the read-only controls and the wiring.
 */
export function panelTables(panels) {
  const names = new Map();
  const renderOwners = new Map();
  const draws = new Map();
  const places = new Map();
  const placeOwners = new Map();
  for (const panel of panels) {
    if (!isPanel(panel)) throw new PanelError(`Not a panel descriptor: ${panel && panel.name ? panel.name : String(panel)}`);
    claim(names, panel.name, panel.name, 'The panel name');
    for (const render of panel.renders) {
      claim(renderOwners, render.name, panel.name, 'The render name');
      draws.set(render.name, render.draw);
      places.set(render.name, render.places);
      for (const id of render.places) claim(placeOwners, id, render.name, 'The place');
    }
  }
  const renders = panels.flatMap((panel) => panel.renders);
  return {
    order: renders.map((render) => render.name),
    draws,
    places,
    panelOfPlace: (id) => placeOwners.get(id) || null,
    firstScreen: renders.filter((render) => render.firstScreen).map((render) => render.name),
    readControls: panels.flatMap((panel) => panel.readControls),
    wires: panels.filter((panel) => panel.wire).map((panel) => panel.wire),
  };
}

/** Every place of every render, in render order: the elements whose content the page rebuilds. */
export function placeIds(panels) {
  const tables = panelTables(panels);
  return tables.order.flatMap((name) => tables.places.get(name));
}

/** Throws unless every place is an element of the page (`hasElement(id)`). */
export function checkPlaces(tables, hasElement) {
  const missing = [...tables.places].flatMap(([name, ids]) => ids.filter((id) => !hasElement(id)).map((id) => `${id} (${name})`));
  if (missing.length) throw new PanelError(`Places missing from the page: ${missing.join(', ')}`);
}

/** Throws unless `name` is drawn by some panel. */
export function checkRenderName(tables, name) {
  if (!tables.draws.has(name)) throw new PanelError(`No panel draws "${name}"`);
}

export { PanelError };
