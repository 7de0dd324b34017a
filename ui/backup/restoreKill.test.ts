// A restore killed at each step of the host's swap: the next start finds the previous data whole
// and no trace of the restore. An export killed while its archive is streamed, or just before it
// takes its name, leaves the chosen name as it was, and nothing beside it after the next start.
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { closeDb, getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { readZipEntries } from '../test/earlierBackupReader';
import { exportBackupZip, restoreBackupZip, writeBackupZip } from './backup';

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
    const archive = join(h.home, 'Documents', 'archive.zip');
    mkdirSync(join(h.home, 'Documents'), { recursive: true });
    await writeBackupZip(archive);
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

async function scriptSaveDialog(h: TestHost, path: string) {
  const r = await fetch(`${h.url}/__bridge/test/dialog`, {
    method: 'POST',
    headers: { 'X-Bridge-Token': h.token },
    body: JSON.stringify({ save: path }),
  });
  expect(r.ok).toBe(true);
}

describe('an export killed mid-write', () => {
  it.each([
    ['no file', null],
    ['an earlier archive', 'earlier archive'],
  ])('leaves what was under the chosen name (%s) as it was', async (_, earlier) => {
    const flag = join(process.env.TMPDIR ?? '/tmp', `mirabou-paused-${process.pid}-export`);
    rmSync(flag, { force: true });
    const h = (host = await startTestHost({ MIRABOU_TEST_WRITE_PAUSE: `export.zip:${flag}` }));
    await setState('Léa', { 'a.jpg': 'photo' }, h.dataDir);
    const folder = join(h.home, 'Documents');
    mkdirSync(folder, { recursive: true });
    const target = join(folder, 'export.zip');
    if (earlier !== null) writeFileSync(target, earlier);
    await scriptSaveDialog(h, target);

    const pending = exportBackupZip().catch(() => undefined);
    await waitFor(flag);
    await h.kill();
    await pending;

    expect(existsSync(target) ? readFileSync(target, 'utf8') : null).toBe(earlier);
    // The kill came once the whole archive was on disk, under a temporary name beside the target:
    // until the rename the chosen name holds only what it held before.
    const others = readdirSync(folder).filter((n) => n !== 'export.zip');
    expect(others).toHaveLength(1);
    expect(others[0]).toMatch(/^\.export\.zip\./);
    const written = new Uint8Array(readFileSync(join(folder, others[0])));
    expect(readZipEntries(written).map((e) => e.name)).toContain('mirabou.db');

    // The next start removes the hidden file, and leaves the chosen name as it was.
    await closeDb();
    await h.restart();
    expect(readdirSync(folder).filter((n) => n !== 'export.zip')).toEqual([]);
    expect(existsSync(target) ? readFileSync(target, 'utf8') : null).toBe(earlier);
    expect(readdirSync(join(h.dataDir, 'tmp'))).toEqual([]);
    rmSync(flag, { force: true });
  }, 60_000);
});

describe('an export killed while its archive is streamed', () => {
  it('leaves nothing under the chosen name, nor beside it', async () => {
    const flag = join(process.env.TMPDIR ?? '/tmp', `mirabou-paused-${process.pid}-stream`);
    rmSync(flag, { force: true });
    const h = (host = await startTestHost({ MIRABOU_TEST_BACKUP_PAUSE: `2:${flag}` }));
    await setState('Léa', { 'a.jpg': 'photo a', 'b.jpg': 'photo b', 'c.jpg': 'photo c' }, h.dataDir);
    const folder = join(h.home, 'Documents');
    mkdirSync(folder, { recursive: true });

    const pending = writeBackupZip(join(folder, 'export.zip')).catch(() => undefined);
    await waitFor(flag);
    await h.kill();
    await pending;
    await closeDb();
    await h.restart();

    expect(readdirSync(folder)).toEqual([]);
    expect(readdirSync(join(h.dataDir, 'tmp'))).toEqual([]);
    rmSync(flag, { force: true });
  }, 60_000);
});
