// The key/value settings store: one text value per key in the `settings` table.
import { executorOf, UPSERT_SETTING_SQL, type Transaction } from './database';

/** The value of `key`, or null when there is none. */
export async function getSettings(key: string, tx?: Transaction): Promise<string | null> {
  const db = await executorOf(tx);
  const rows = await db.select<{ value: string | null }>('SELECT value FROM settings WHERE key = $1', [key]);
  return rows[0]?.value ?? null;
}

/** Stores `value` under `key`, replacing any earlier value. */
export async function setSettings(key: string, value: string, tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  await db.execute(UPSERT_SETTING_SQL, [key, value]);
}

/** Removes `key`; a missing key is not an error. */
export async function deleteSettings(key: string, tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  await db.execute('DELETE FROM settings WHERE key = $1', [key]);
}

/** The three operations as one object, for modules loaded separately. */
export const settingsModule = { deleteSettings, getSettings, setSettings };
