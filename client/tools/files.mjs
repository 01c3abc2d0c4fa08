// Writing build outputs so that an unchanged one keeps its time.
import { readFile, writeFile } from 'node:fs/promises';

/**
 * Writes the file unless it already holds exactly these bytes: an unchanged file keeps its
 * time, so a build that takes it in (the launcher compiles the web folder in) has nothing to redo.
 */
export async function writeIfChanged(file, content) {
  const bytes = typeof content === 'string' ? Buffer.from(content, 'utf8') : content;
  const before = await readFile(file).catch(() => null);
  if (before && before.equals(bytes)) return false;
  await writeFile(file, bytes);
  return true;
}
