export {
  DATABASE_ADDRESS,
  checkpointDb,
  closeDb,
  executorOf,
  getDb,
  selfTestDb,
  withTransaction,
  type DatabaseHandle,
  type ExecuteResult,
  type Row,
  type Transaction,
} from './database';
export { deleteSettings, getSettings, setSettings, settingsModule } from './settings';
export {
  COMPTE_RENDU_FIELDS,
  ENFANT_FIELDS,
  MATERIEL_FIELDS,
  syncedFields,
  tableOf,
  type FieldKind,
  type SyncedField,
} from './recordFields';
