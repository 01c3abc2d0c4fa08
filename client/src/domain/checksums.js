// The SHA256SUMS manifest written beside exported evidence copies: one line per file,
// digest, two spaces, path relative to the manifest, LF, as `sha256sum -c` reads it.
// A path holding a backslash or a line break is written in the escaped form that tool
// understands: the line starts with a backslash and the two are written as \\ and \n.

export const SUMS_FILE = 'SHA256SUMS.txt';

const HEX_DIGEST = /^[0-9a-f]{64}$/;

function escapedPath(path) {
  return path.replace(/\\/g, '\\\\').replace(/\n/g, '\\n');
}

function sumsLine({ path, digest }) {
  const needsEscape = /[\\\n]/.test(path);
  return `${needsEscape ? '\\' : ''}${digest}  ${needsEscape ? escapedPath(path) : path}\n`;
}

/** The manifest for entries { path, digest } in the order given; '' when there are none. */
export function sha256sumsText(entries) {
  for (const { digest } of entries) {
    if (!HEX_DIGEST.test(digest)) throw new TypeError(`not a lower-case SHA-256 digest: ${digest}`);
  }
  return entries.map(sumsLine).join('');
}

// Newer versions of the tool also write a carriage return as \r.
const UNESCAPED = { '\\': '\\', n: '\n', r: '\r' };

function unescapedPath(path) {
  return path.replace(/\\([\\nr])/g, (_, c) => UNESCAPED[c]);
}

/**
 * Reads a manifest back: { entries: [{ path, digest }], invalid: [line numbers] }.
 * Accepts what the tool itself accepts from other writers: upper-case digests, CRLF line
 * ends and the binary-mode marker "*" before the path.
 */
export function parseSha256sums(textContent) {
  const entries = [];
  const invalid = [];
  const lines = textContent.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  lines.forEach((raw, index) => {
    let line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    if (line.trim() === '') return;
    const escaped = line.startsWith('\\');
    if (escaped) line = line.slice(1);
    const match = /^([0-9a-fA-F]{64}) ([ *])(.+)$/.exec(line);
    if (!match) {
      invalid.push(index + 1);
      return;
    }
    const path = escaped ? unescapedPath(match[3]) : match[3];
    entries.push({ path, digest: match[1].toLowerCase() });
  });
  return { entries, invalid };
}
