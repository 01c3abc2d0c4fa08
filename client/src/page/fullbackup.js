// The full backup: a ZIP of the record, every evidence file the store holds and their
// checksums, and the restore of one. The parts live in fullbackup/:
//   io.js         the ends: the sinks a backup writes into, the byte source a restore reads
//   zipwrite.js   planning and writing the ZIP
//   restore.js    opening a backup and putting its files back
//   readahead.js  reading the next files while the current one is checked
// and the deadline of both is the stall watch (stallwatch.js).
export {
  downloadSink, pickerSink, fileSource,
} from './fullbackup/io.js';
export {
  planFullBackup, writeFullBackup, BackupStepError, BackupTooLarge,
} from './fullbackup/zipwrite.js';
export {
  looksLikeZip, openFullBackup, restoreFiles, RestoreStepError, NotAFullBackup,
} from './fullbackup/restore.js';
export { readAhead } from './fullbackup/readahead.js';
export { STALL_MS, STALLED_REASON, settledWithin } from './stallwatch.js';
