export {
  DATABASE_ADDRESS,
  checkpointDb,
  closeDb,
  executorOf,
  getDb,
  selfTestDb,
  withTransaction,
  type Row,
  type Transaction,
} from './database';
export { deleteSettings, getSettings, setSettings } from './settings';
export {
  COMPTE_RENDU_FIELDS,
  ENFANT_FIELDS,
  MATERIEL_FIELDS,
  syncedFields,
  tableOf,
  type FieldKind,
  type SyncedField,
} from './recordFields';
