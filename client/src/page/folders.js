// Placeholder until this panel is built.
export function wireFolderExports() {}
