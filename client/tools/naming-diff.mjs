// Runs the naming rules of another revision and of the working tree over the same large list
// of realistic file names and prints every name whose proposals (code, content, date) differ.
//
//   node client/tools/naming-diff.mjs [REV]       (default: main)
//
// Ends with an error when a name that the old rules gave a code other than DOC changed:
// names the rules already read must keep their result.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const REV = process.argv[2] || 'main';
const DOMAIN = 'client/src/domain';

async function rulesAt(rev) {
  const dir = mkdtempSync(join(tmpdir(), 'naming-'));
  mkdirSync(join(dir, 'domain'));
  for (const file of ['naming.js', 'util.js']) {
    const source = execFileSync('git', ['-C', ROOT, 'show', `${rev}:${DOMAIN}/${file}`], { encoding: 'utf8' });
    writeFileSync(join(dir, 'domain', file), source);
  }
  writeFileSync(join(dir, 'package.json'), '{"type":"module"}');
  const rules = await import(pathToFileURL(join(dir, 'domain', 'naming.js')).href);
  rmSync(dir, { recursive: true, force: true });
  return rules;
}

/** Small seeded generator: the same list on every run. */
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pad = (n, w = 2) => String(n).padStart(w, '0');

/** Names as they come from a mailbox, a phone, a scanner and a lawyer's office. */
export function realisticNames(random = seeded(25)) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const day = () => {
    const y = 2019 + Math.floor(random() * 7);
    return { y, m: 1 + Math.floor(random() * 12), d: 1 + Math.floor(random() * 28) };
  };
  const time = () => ({ h: Math.floor(random() * 24), i: Math.floor(random() * 60), s: Math.floor(random() * 60) });
  const names = new Set();
  const add = (name) => names.add(name);

  // Office and institution documents: code, subject, a date in each written form, a marker.
  const codes = ['JRB', 'OCJ', 'PARKET', 'CLB', 'HOF', 'VK', 'politie', 'school', 'medisch', 'advocaat', 'SDJ', 'CAW', 'CGG', 'rechtbank', ''];
  const subjects = ['verslag zitting', 'brief', 'pv', 'beschikking', 'vonnis', 'attest', 'Schoolverslag', 'rapport',
    'uitnodiging', 'mail advocaat', 'verhoor', 'conclusie', 'dagvaarding', 'factuur', 'Éénmalig verslag', 'documents',
    'scan', 'IMG', 'DOC', 'foto', 'chat', 'bericht', 'overeenkomst', 'screenshot gesprek'];
  const markers = ['', ' v2', '_definitief', ' kopie', ' versie 3', '-concept', ' (1)', ' (2)', ' - Kopie', ' final'];
  const extensions = ['pdf', 'docx', 'doc', 'jpg', 'png', 'eml', 'msg', 'txt', 'csv', 'odt', 'xlsx', 'zip', 'heic'];
  for (let i = 0; i < 2500; i++) {
    const { y, m, d } = day();
    const date = pick([`${y}-${pad(m)}-${pad(d)}`, `${d}-${m}-${y}`, `${y}${pad(m)}${pad(d)}`, `${pad(d)}.${pad(m)}.${y}`,
      `${pad(d)}${pad(m)}${y}`, '']);
    const parts = [pick(codes), pick(subjects), date].filter(Boolean);
    if (random() < 0.5) parts.reverse();
    add(`${parts.join(pick([' ', '_', '-']))}${pick(markers)}.${pick(extensions)}`);
  }

  // Phone cameras, screenshots, saved chat images, chat exports and mails.
  const imageExt = ['jpg', 'JPG', 'jpeg', 'png', 'heic', 'HEIC', 'webp'];
  const parties = ['Tom', 'Mama', 'Tom Janssens', 'Juf Sara', 'Advocaat Peeters', 'Ex', 'Groep klas 3B', 'Consulent OCJ', 'Oma ❤️'];
  const apps = ['WhatsApp', 'Messenger', 'Gmail', 'Chrome', 'Instagram', 'Signal'];
  const subjectsMail = ['RE Afspraak', 'FW verslag', 'Vraag over omgangsregeling', 'Uitnodiging overleg', 'Antwoord school',
    'bericht', 'mail', 'Bevestiging gesprek', 'RE RE planning'];
  for (let i = 0; i < 8; i++) {
    const { y, m, d } = day();
    const { h, i: mi, s } = time();
    const ymd = `${y}${pad(m)}${pad(d)}`;
    const dash = `${y}-${pad(m)}-${pad(d)}`;
    const hms = `${pad(h)}${pad(mi)}${pad(s)}`;
    const ext = pick(imageExt);
    add(`IMG_${ymd}_${hms}.${ext}`);
    add(`IMG_${ymd}_${pad(h)}${pad(mi)}.${ext}`);
    add(`PXL_${ymd}_${hms}${Math.floor(random() * 1000)}.jpg`);
    add(`DSC${pad(Math.floor(random() * 99999), 5)}.JPG`);
    add(`DSCN${pad(Math.floor(random() * 9999), 4)}.JPG`);
    add(`IMG_${pad(Math.floor(random() * 9999), 4)}.${pick(['HEIC', 'JPG', 'PNG', 'MOV'])}`);
    add(`IMG-${ymd}-WA${pad(Math.floor(random() * 999), 4)}.jpg`);
    add(`${ymd}_${hms}.jpg`);
    add(`WhatsApp Image ${dash} at ${pad(h)}.${pad(mi)}.${pad(s)}.jpeg`);
    add(`WhatsApp-afbeelding ${dash} om ${pad(h)}.${pad(mi)}.${pad(s)}_${Math.floor(random() * 0xffffffff).toString(16)}.jpg`);
    add(`VID_${ymd}_${hms}.mp4`);
    add(`Screenshot_${ymd}-${hms}_${pick(apps)}.jpg`);
    add(`Screenshot_${dash}-${pad(h)}-${pad(mi)}-${pad(s)}-${Math.floor(random() * 999)}_com.${pick(apps).toLowerCase()}.jpg`);
    add(`Screenshot ${dash} ${hms}.png`);
    add(`Screenshot ${dash} at ${pad(h)}.${pad(mi)}.${pad(s)}.png`);
    add(`Schermafbeelding ${dash} om ${pad(h)}.${pad(mi)}.${pad(s)}.png`);
    add(`Schermafbeelding ${dash} ${hms}.png`);
    add(`Schermopname (${1 + Math.floor(random() * 40)}).png`);
    add(`Screen Shot ${dash} at ${h % 12 || 12}.${pad(mi)}.${pad(s)} ${h < 12 ? 'AM' : 'PM'}.png`);
    const party = pick(parties);
    add(`WhatsApp Chat met ${party}.txt`);
    add(`WhatsApp Chat met ${party} (${1 + Math.floor(random() * 3)}).txt`);
    add(`WhatsApp-chat met ${party}.zip`);
    add(`WhatsApp Chat with ${party}.txt`);
    add(`WhatsApp Chat - ${party}.zip`);
    add(`${pick(subjectsMail)}${pick(['', ` ${dash}`, ` (${1 + Math.floor(random() * 3)})`])}.${pick(['eml', 'msg'])}`);
  }
  add('_chat.txt');
  add('WhatsApp Chat.txt');
  return [...names];
}

function proposal(rules, name) {
  const found = {
    code: rules.inferCodeFromFilename(name),
    content: rules.inferContentFromFilename(name),
    date: rules.inferDateFromFilename(name),
  };
  // As the card shows it with the number 01 and, without a date in the name, no date.
  const generated = rules.generatedZelvoName({
    name, zelvoCode: found.code, zelvoNumber: '01', zelvoContent: found.content, zelvoDate: found.date,
  });
  return { ...found, generated };
}

async function main() {
  const before = await rulesAt(REV);
  const after = await import(pathToFileURL(join(ROOT, DOMAIN, 'naming.js')).href);
  const names = realisticNames();
  const changed = [];
  for (const name of names) {
    const a = proposal(before, name);
    const b = proposal(after, name);
    if (a.code !== b.code || a.content !== b.content || a.date !== b.date) changed.push({ name, a, b });
  }
  const misread = changed.filter(({ a }) => a.code !== before.DEFAULT_CODE);
  console.log(`# ${names.length} names; ${changed.length} proposals changed against ${REV}`);
  console.log('| File name | Before: code, content, date | After: code, content, date | Generated name before → after |');
  console.log('|---|---|---|---|');
  const cell = ({ code, content, date }) => `${code}, ‘${content}’, ${date || '—'}`;
  for (const { name, a, b } of changed) {
    console.log(`| \`${name}\` | ${cell(a)} | ${cell(b)} | \`${a.generated}\` → \`${b.generated}\` |`);
  }
  if (misread.length) {
    console.error(`${misread.length} names that the old rules read changed:`, misread.map((c) => c.name));
    process.exit(1);
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) await main();
