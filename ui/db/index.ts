export {
  DATABASE_ADDRESS,
  checkpointDb,
  closeDb,
  getDb,
  selfTestDb,
  withTransaction,
  type DatabaseHandle,
  type ExecuteResult,
  type Row,
  type Transaction,
} from './database';
export { deleteSettings, getSettings, setSettings, settingsModule } from './settings';
