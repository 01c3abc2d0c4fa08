// Placeholder until this panel is built.
export function wireBackup() {}
export function renderSnapshots() {}
