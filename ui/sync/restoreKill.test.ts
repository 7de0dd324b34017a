// A restore killed at each step of the host's swap: the next start finds the previous data whole
// and no trace of the restore.
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { closeDb, getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { buildBackupZip, restoreBackupZip } from './backup';

const STEPS = ['close', 'mark', 'db-aside', 'photos-aside', 'db-in', 'photos-in', 'reopen', 'commit'];

let host: TestHost | null = null;
afterEach(async () => {
  await closeDb();
  await host?.stop();
  host = null;
});

async function setState(child: string, photos: Record<string, string>, dataDir: string) {
  const db = await getDb();
  await db.execute('DELETE FROM enfants');
  await db.execute("INSERT INTO enfants (prenom, date_creation) VALUES ($1, '2026-01-01')", [child]);
  rmSync(join(dataDir, 'photos'), { recursive: true, force: true });
  mkdirSync(join(dataDir, 'photos'), { recursive: true });
  for (const [name, content] of Object.entries(photos)) writeFileSync(join(dataDir, 'photos', name), content);
}

async function waitFor(file: string) {
  for (let i = 0; i < 600 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 50));
  expect(existsSync(file)).toBe(true);
}

describe('a restore killed half way', () => {
  it.each(STEPS)('before "%s" is undone at the next start', async (step) => {
    const flag = join(process.env.TMPDIR ?? '/tmp', `mirabou-paused-${process.pid}-${step}`);
    rmSync(flag, { force: true });
    const h = (host = await startTestHost({ MIRABOU_TEST_RESTORE_PAUSE: `${step}:${flag}` }));
    await setState('Noé', { 'new.jpg': 'new' }, h.dataDir);
    const archive = await buildBackupZip();
    await setState('Léa', { 'old.jpg': 'old' }, h.dataDir);

    const pending = restoreBackupZip(archive).catch(() => undefined);
    await waitFor(flag);
    await h.kill();
    await pending;
    await closeDb();
    await h.restart();

    const rows = await (await getDb()).select<{ prenom: string }>('SELECT prenom FROM enfants');
    expect(rows.map((r) => r.prenom)).toEqual(['Léa']);
    const photos = join(h.dataDir, 'photos');
    expect(readdirSync(photos)).toEqual(['old.jpg']);
    expect(readFileSync(join(photos, 'old.jpg'), 'utf8')).toBe('old');
    expect(readdirSync(h.dataDir).filter((n) => n.includes('restore') || n.includes('previous'))).toEqual([]);
    expect(readdirSync(h.configDir).filter((n) => n.startsWith('.mirabou'))).toEqual([]);
    rmSync(flag, { force: true });
  }, 60_000);
});
