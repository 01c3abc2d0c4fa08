// Delivers a text or a blob as a download through an object URL and a link that is never inserted.
export function downloadBlob(fileName, blob) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.click();
  URL.revokeObjectURL(url);
}

export function downloadText(fileName, content, type = 'text/plain;charset=utf-8') {
  downloadBlob(fileName, new Blob([content], { type }));
}
