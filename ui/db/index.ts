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
