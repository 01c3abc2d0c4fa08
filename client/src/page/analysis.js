// Placeholder until this panel is built.
export function wireHealthNavigation() {}
export function renderGaps() {}
export function renderInsights() {}
export function renderHealth() {}
export function renderNow() {}
export function renderStats() {}
