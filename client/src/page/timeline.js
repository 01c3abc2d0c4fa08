// Placeholder until this panel is built.
export function wireEventEntry() {}
export function renderFilterOptions() {}
export function renderTimeline() {}
export function renderCommunication() {}
