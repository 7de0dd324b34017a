// Backup archives and the daily copy, against the real host: the archive's layout, restores of
// good and hostile archives, and the copies kept.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { strFromU8, strToU8, unzipSync, zipSync } from 'fflate';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { buildBackupZip, restoreBackupZip } from './backup';
import { BackupRefusal, readZipEntries } from './backupArchive';
import { pruneAutoBackups, runAutoBackup } from './autoBackup';

let host: TestHost;
const photosDir = () => join(host.dataDir, 'photos');

beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});

async function setChildren(...names: string[]) {
  const db = await getDb();
  await db.execute('DELETE FROM enfants');
  for (const n of names) await db.execute("INSERT INTO enfants (prenom, date_creation) VALUES ($1, '2026-01-01')", [n]);
}
async function childNames(): Promise<string[]> {
  const rows = await (await getDb()).select<{ prenom: string }>('SELECT prenom FROM enfants ORDER BY id');
  return rows.map((r) => r.prenom);
}
function setPhotos(files: Record<string, string>) {
  rmSync(photosDir(), { recursive: true, force: true });
  mkdirSync(photosDir(), { recursive: true });
  for (const [name, content] of Object.entries(files)) writeFileSync(join(photosDir(), name), content);
}
function photos(): Record<string, string> {
  if (!existsSync(photosDir())) return {};
  return Object.fromEntries(readdirSync(photosDir()).map((n) => [n, readFileSync(join(photosDir(), n), 'utf8')]));
}
async function refusalOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
    return 'accepted';
  } catch (e) {
    return e instanceof BackupRefusal ? e.reason : `other: ${String(e)}`;
  }
}

describe('backup archive', () => {
  beforeEach(async () => {
    await setChildren('Léa', 'Noé');
    setPhotos({ 'b.jpg': 'photo b', 'a.jpg': 'photo a' });
  });

  it('holds the database, the photos and the manifest, in that order, and restores them', async () => {
    mkdirSync(join(photosDir(), 'sub'));
    writeFileSync(join(photosDir(), 'sub', 'left-out.jpg'), 'x');
    const progress: string[] = [];
    const bytes = await buildBackupZip((p) => progress.push(p.step === 'photos' ? `photos ${p.done}/${p.total}` : p.step));
    expect(readZipEntries(bytes).map((e) => e.name)).toEqual([
      'mirabou.db',
      'photos/',
      'photos/a.jpg',
      'photos/b.jpg',
      'manifest.json',
    ]);
    expect(progress).toEqual(['database', 'photos 0/2', 'photos 1/2', 'photos 2/2', 'compressing']);
    const manifest = JSON.parse(strFromU8(unzipSync(bytes)['manifest.json']));
    expect(Object.keys(manifest)).toEqual(['app', 'version', 'exported_at']);
    expect(manifest).toMatchObject({ app: 'mira-bou', version: 1 });
    expect(readdirSync(join(host.dataDir, 'tmp'))).toEqual([]);

    await setChildren('Zoé');
    setPhotos({ 'c.jpg': 'photo c' });
    await restoreBackupZip(bytes);
    expect(await childNames()).toEqual(['Léa', 'Noé']);
    expect(photos()).toEqual({ 'a.jpg': 'photo a', 'b.jpg': 'photo b' });
    expect(readdirSync(host.dataDir).filter((n) => n.includes('restore'))).toEqual([]);
  });

  it('leaves out entries that would not be one plain file of the photos folder', async () => {
    const database = unzipSync(await buildBackupZip())['mirabou.db'];
    const hostile = [
      'photos/../x',
      'photos/a/b.jpg',
      '/etc/x',
      'photos/.',
      'photos/..',
      'photos/a\u0000b.jpg',
      'photos/a\\b.jpg',
      'photos/c:d.jpg',
      `photos/${'n'.repeat(256)}`,
    ];
    const entries: Record<string, Uint8Array> = { 'mirabou.db': database, 'photos/ok.jpg': strToU8('ok') };
    for (const name of hostile) entries[name] = strToU8('evil');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await restoreBackupZip(zipSync(entries));
    expect(warn).toHaveBeenCalledWith('[restore] 8 entries skipped:', expect.any(Array));
    warn.mockRestore();
    expect(photos()).toEqual({ 'ok.jpg': 'ok' });
    expect(existsSync(join(host.dataDir, 'x'))).toBe(false);
    expect(await childNames()).toEqual(['Léa', 'Noé']);
  });

  it('refuses archives it cannot trust and changes nothing', async () => {
    const good = await buildBackupZip();
    const database = unzipSync(good)['mirabou.db'];
    // The declared size of the database entry, in the central directory, set to 600 MiB.
    const oversize = good.slice();
    const central = oversize.findIndex(
      (_, i) => oversize[i] === 0x50 && oversize[i + 1] === 0x4b && oversize[i + 2] === 1 && oversize[i + 3] === 2,
    );
    new DataView(oversize.buffer).setUint32(central + 24, 600 * 1024 * 1024, true);
    const corrupt = database.slice();
    corrupt.fill(7, 4096 * 2, 4096 * 6);
    const cases: Array<[string, Uint8Array, string]> = [
      ['not a zip', strToU8('hello, world'), 'not_backup'],
      ['no database entry', zipSync({ 'photos/a.jpg': strToU8('a'), 'manifest.json': strToU8('{}') }), 'no_database'],
      ['not SQLite', zipSync({ 'mirabou.db': strToU8('just text, long enough to have a header') }), 'not_backup'],
      ['a damaged database', zipSync({ 'mirabou.db': corrupt }), 'damaged'],
      ['a declared size over the limit', oversize, 'too_large'],
    ];
    for (const [, bytes, reason] of cases) {
      expect(await refusalOf(restoreBackupZip(bytes))).toBe(reason);
      expect(await childNames()).toEqual(['Léa', 'Noé']);
      expect(photos()).toEqual({ 'a.jpg': 'photo a', 'b.jpg': 'photo b' });
    }
  });

  it('brings a file of an older version up to date', async () => {
    const old = join(host.home, 'old.db');
    rmSync(old, { force: true });
    execFileSync('python3', [join(process.cwd(), 'ui/test/oldDatabase.py'), old, '20']);
    await restoreBackupZip(zipSync({ 'mirabou.db': new Uint8Array(readFileSync(old)) }));
    const db = await getDb();
    // Every migration of this build, as the host's list names them.
    const listed = readFileSync(join(process.cwd(), 'host/db/migrations.cpp'), 'utf8').match(/entry\(\d+,/g)!.length;
    expect(await db.select('SELECT count(*) AS n FROM _schema_migrations')).toEqual([{ n: listed }]);
    expect(await childNames()).toEqual(['Ancien']);
    expect(photos()).toEqual({});
  });
});

describe('daily copy', () => {
  const backups = () => join(host.dataDir, 'backups');
  const clock = (text: string) => () => new Date(text);

  beforeEach(() => {
    rmSync(backups(), { recursive: true, force: true });
  });

  it('makes one copy a day and keeps the three newest', async () => {
    mkdirSync(backups(), { recursive: true });
    const foreign = ['notes.txt', 'mirabou-backup-nodash.db', 'mirabou-backup-20200101-0900.db.bak'];
    for (const name of [
      'mirabou-backup-20260301-0900.db',
      'mirabou-backup-20260302-0900.db',
      'mirabou-backup-20260303-0900.db',
      'mirabou-backup-20260304-0900.db',
      ...foreign,
    ])
      writeFileSync(join(backups(), name), 'old');
    mkdirSync(join(backups(), 'mirabou-backup-20260305-0000.db'));

    const first = await runAutoBackup(clock('2026-03-05T09:30:00'));
    expect(first).toEqual({ kind: 'done', path: join(backups(), 'mirabou-backup-20260305-0930.db') });
    expect(await runAutoBackup(clock('2026-03-05T18:00:00'))).toEqual({ kind: 'skipped', reason: 'already-today' });
    expect(readdirSync(backups()).sort()).toEqual(
      [
        'mirabou-backup-20260303-0900.db',
        'mirabou-backup-20260304-0900.db',
        'mirabou-backup-20260305-0000.db',
        'mirabou-backup-20260305-0930.db',
        ...foreign,
      ].sort(),
    );
    // The copy is a whole database, taken through the host.
    expect(readFileSync(join(backups(), 'mirabou-backup-20260305-0930.db')).subarray(0, 15).toString()).toBe(
      'SQLite format 3',
    );
  });

  it('never throws: a failure is logged and answered as skipped', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    writeFileSync(backups(), 'a file where the folder should be');
    expect(await runAutoBackup()).toEqual({ kind: 'skipped', reason: 'error' });
    expect(warn).toHaveBeenCalledWith('[backup-auto] failed:', expect.anything());
    warn.mockRestore();
    rmSync(backups());
    await expect(pruneAutoBackups(backups())).rejects.toBeDefined();
  });
});
