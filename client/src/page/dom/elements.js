// Finding elements, their texts, and the one listener a list needs.

/** Element by id. */
export const $ = (id) => document.getElementById(id);

/** Texts of elements by id: { elementId: text }. A text already shown is not written again (that would lay it out anew). */
export function setTexts(textsById) {
  for (const [id, value] of Object.entries(textsById)) {
    const element = $(id);
    const next = String(value);
    if (element.textContent !== next) element.textContent = next;
  }
}

/** Calls `handler(element, event)` for every `eventName` inside the container that reaches an element matching `selector`. */
export function delegate(container, selector, eventName, handler) {
  container.addEventListener(eventName, (event) => {
    const element = event.target.closest(selector);
    if (element && container.contains(element)) handler(element, event);
  });
}
