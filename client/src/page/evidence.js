// Placeholder until this panel is built.
export function wireEvidenceIntake() {}
export function wireAutoNameAll() {}
export function renderEvidenceSelect() {}
export function renderEvidence() {}
export function renderDocumentControl() {}
