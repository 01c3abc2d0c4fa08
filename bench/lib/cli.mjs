// Small helpers shared by the benchmark scripts.

/** The text after `--name` on the command line, or the fallback. */
export function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : fallback;
}

/** The number after `--name` on the command line, or the fallback. */
export const numberOption = (name, fallback) => Number(option(name, fallback));

/** The comma-separated numbers after `--name`, or the fallback ("200,2000"). */
export const numberListOption = (name, fallback) =>
  String(option(name, fallback)).split(',').filter((part) => part.trim() !== '').map(Number);

/** Whether `--name` stands on the command line. */
export const flag = (name) => process.argv.includes(`--${name}`);

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** Median and range of the finite values, or null when there are none. */
export function spread(values) {
  const finite = values.filter(Number.isFinite);
  if (!finite.length) return null;
  return { median: median(finite), min: Math.min(...finite), max: Math.max(...finite), count: finite.length };
}
