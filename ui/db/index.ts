export {
  DATABASE_ADDRESS,
  _allowFixtureWrites,
  checkpointDb,
  closeDb,
  executorOf,
  flushQueuedWrites,
  getDb,
  queueWrite,
  selfTestDb,
  syncedTableWrittenBy,
  unjournaled,
  withTransaction,
  type Row,
  type Transaction,
} from './database';
export { deleteSettings, getSettings, setSettings } from './settings';
export {
  COMPTE_RENDU_FIELDS,
  ENFANT_FIELDS,
  MATERIEL_FIELDS,
  SYNCED_TABLES,
  isSyncedTable,
  syncedFields,
  tableOf,
  type FieldKind,
  type SyncedField,
  type SyncedTable,
} from './recordFields';
export {
  registerJournalSink,
  withSyncedWrites,
  type EntrySource,
  type JournalSink,
  type OnConflict,
  type SyncOp,
  type SyncedWrite,
  type SyncedWriter,
} from './syncedWrites';
