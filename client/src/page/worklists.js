// Placeholder until this panel is built.
export function wireWorklists() {}
export function renderTaskEventOptions() {}
export function renderTasks() {}
export function renderActors() {}
export function renderChecklist() {}
