// Backup archives and the daily copy, against the real host: the archive's layout, restores of
// good and hostile archives, and the copies kept.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync, strFromU8, strToU8, unzipSync, zipSync } from 'fflate';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, getDb } from '../db';
import { earlierBackupEntries, readZipEntries } from '../test/earlierBackupReader';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { restoreBackupZip, writeBackupZip } from './backup';
import { BackupRefusal } from './backupArchive';
import { pruneAutoBackups, runAutoBackup } from './autoBackup';

let host: TestHost;
const photosDir = () => join(host.dataDir, 'photos');
// The user's documents folder, where a backup may be written and read.
const documents = () => join(host.home, 'Documents');

beforeAll(async () => {
  host = await startTestHost();
  mkdirSync(documents(), { recursive: true });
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
function setPhotos(files: Record<string, string | Uint8Array>) {
  rmSync(photosDir(), { recursive: true, force: true });
  mkdirSync(photosDir(), { recursive: true });
  for (const [name, content] of Object.entries(files)) writeFileSync(join(photosDir(), name), content);
}
function photos(): Record<string, string> {
  if (!existsSync(photosDir())) return {};
  return Object.fromEntries(readdirSync(photosDir()).map((n) => [n, readFileSync(join(photosDir(), n), 'utf8')]));
}
/** An archive's bytes written where the user keeps files; answers its path. */
function archiveFile(name: string, bytes: Uint8Array): string {
  const path = join(documents(), name);
  writeFileSync(path, bytes);
  return path;
}
/** An archive written by the host now; answers its bytes. */
async function currentArchive(): Promise<Uint8Array> {
  const path = join(documents(), 'current.zip');
  await writeBackupZip(path);
  return new Uint8Array(readFileSync(path));
}
async function refusalOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
    return 'accepted';
  } catch (e) {
    return e instanceof BackupRefusal ? e.reason : `other: ${String(e)}`;
  }
}
/** The central directory record of `name` in an archive. */
function centralEntry(zip: Uint8Array, name: string): number {
  const encoded = strToU8(name);
  for (let i = 0; i < zip.length - 46; i++)
    if (zip[i] === 0x50 && zip[i + 1] === 0x4b && zip[i + 2] === 1 && zip[i + 3] === 2) {
      const at = i + 46;
      if (encoded.every((b, k) => zip[at + k] === b)) return i;
    }
  throw new Error(`no entry ${name}`);
}

describe('backup archive', () => {
  beforeEach(async () => {
    await setChildren('Léa', 'Noé');
    setPhotos({ 'b.jpg': 'photo b', 'a.jpg': 'photo a' });
  });

  it('holds the database, the photos and the manifest, in that order, readable by earlier versions, and restores them', async () => {
    mkdirSync(join(photosDir(), 'thumbs'));
    writeFileSync(join(photosDir(), 'thumbs', 'a.jpg'), 'a derived picture');
    const bytes = await currentArchive();
    // The earlier versions' reader finds and inflates every entry it restores.
    const earlier = earlierBackupEntries(bytes, inflateSync);
    expect(earlier.names).toEqual(['mirabou.db', 'photos/', 'photos/a.jpg', 'photos/b.jpg', 'manifest.json']);
    // Pictures stored as they are, the database deflated: both plain ZIP methods it reads.
    expect(readZipEntries(bytes).map((e) => [e.name, e.method])).toEqual([
      ['mirabou.db', 8],
      ['photos/', 0],
      ['photos/a.jpg', 0],
      ['photos/b.jpg', 0],
      ['manifest.json', 8],
    ]);
    expect(earlier.photos).toEqual({ 'a.jpg': 'photo a', 'b.jpg': 'photo b' });
    expect(strFromU8(earlier.database.subarray(0, 15))).toBe('SQLite format 3');
    const manifest = JSON.parse(strFromU8(unzipSync(bytes)['manifest.json']));
    expect(Object.keys(manifest)).toEqual(['app', 'version', 'exported_at']);
    expect(manifest).toMatchObject({ app: 'mira-bou', version: 1 });
    expect(readdirSync(join(host.dataDir, 'tmp'))).toEqual([]);

    await setChildren('Zoé');
    setPhotos({ 'c.jpg': 'photo c' });
    await restoreBackupZip(join(documents(), 'current.zip'));
    expect(await childNames()).toEqual(['Léa', 'Noé']);
    expect(photos()).toEqual({ 'a.jpg': 'photo a', 'b.jpg': 'photo b' });
    expect(readdirSync(host.dataDir).filter((n) => n.includes('restore'))).toEqual([]);
  });

  it('restores an archive written by the previous version byte for byte', async () => {
    // The archive as earlier versions built it in the page: fflate, every entry at level 6.
    const pictures = { 'p1.jpg': randomBytes(300_000), 'p2.jpg': randomBytes(70_000), 'empty.jpg': new Uint8Array() };
    const database = unzipSync(await currentArchive())['mirabou.db'];
    const previous = zipSync(
      {
        'mirabou.db': database,
        photos: Object.fromEntries(Object.entries(pictures).map(([n, b]) => [n, new Uint8Array(b)])),
        'manifest.json': strToU8(JSON.stringify({ app: 'mira-bou', version: 1, exported_at: '2026-01-01T00:00:00.000Z' }, null, 2)),
      },
      { level: 6 },
    );
    await setChildren('Zoé');
    setPhotos({ 'c.jpg': 'photo c' });
    await restoreBackupZip(archiveFile('previous.zip', previous));
    expect(await childNames()).toEqual(['Léa', 'Noé']);
    expect(readdirSync(photosDir()).sort()).toEqual(['empty.jpg', 'p1.jpg', 'p2.jpg']);
    for (const [name, bytes] of Object.entries(pictures))
      expect(Buffer.compare(readFileSync(join(photosDir(), name)), Buffer.from(bytes))).toBe(0);
  });

  it('leaves out entries that would not be one plain file of the photos folder', async () => {
    const database = unzipSync(await currentArchive())['mirabou.db'];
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
    await restoreBackupZip(archiveFile('hostile.zip', zipSync(entries)));
    expect(photos()).toEqual({ 'ok.jpg': 'ok' });
    expect(existsSync(join(host.dataDir, 'x'))).toBe(false);
    expect(await childNames()).toEqual(['Léa', 'Noé']);
  });

  it('refuses archives it cannot trust and changes nothing', async () => {
    setPhotos({ 'a.jpg': 'photo a', 'b.jpg': randomBytes(40_000) });
    const good = await currentArchive();
    setPhotos({ 'b.jpg': 'photo b', 'a.jpg': 'photo a' });
    const database = unzipSync(good)['mirabou.db'];
    const withField = (entry: string, offset: number, value: number) => {
      const bytes = good.slice();
      new DataView(bytes.buffer).setUint32(centralEntry(bytes, entry) + offset, value, true);
      return bytes;
    };
    const CRC = 16;
    const SIZE = 24;
    const corrupt = database.slice();
    corrupt.fill(7, 4096 * 2, 4096 * 6);
    const cases: Array<[string, Uint8Array, string]> = [
      ['not a zip', strToU8('hello, world'), 'not_backup'],
      ['cut short', good.subarray(0, good.length >> 1), 'not_backup'],
      ['no database entry', zipSync({ 'photos/a.jpg': strToU8('a'), 'manifest.json': strToU8('{}') }), 'no_database'],
      ['not SQLite', zipSync({ 'mirabou.db': strToU8('just text, long enough to have a header') }), 'not_backup'],
      ['a damaged database', zipSync({ 'mirabou.db': corrupt }), 'damaged'],
      ['a photo whose CRC differs', withField('photos/b.jpg', CRC, 0x1234567), 'damaged'],
      ['a truncated photo entry', withField('photos/b.jpg', SIZE, 50_000), 'damaged'],
      ['a declared size over the limit', withField('mirabou.db', SIZE, 600 * 1024 * 1024), 'too_large'],
    ];
    for (const [what, bytes, reason] of cases) {
      expect(await refusalOf(restoreBackupZip(archiveFile('bad.zip', bytes))), what).toBe(reason);
      expect(await childNames()).toEqual(['Léa', 'Noé']);
      expect(photos()).toEqual({ 'a.jpg': 'photo a', 'b.jpg': 'photo b' });
      expect(readdirSync(host.dataDir).filter((n) => n.includes('restore'))).toEqual([]);
    }
  });

  it('reads and writes only where the user may keep files', async () => {
    const outside = join(host.home, 'elsewhere.zip');
    await expect(writeBackupZip(outside)).rejects.toMatchObject({ kind: 'denied', detail: expect.stringMatching(/^forbidden path/) });
    expect(existsSync(outside)).toBe(false);
    await expect(writeBackupZip(join(host.configDir, 'mirabou.db'))).rejects.toMatchObject({ kind: 'denied', detail: expect.stringMatching(/^forbidden path/) });
    await expect(restoreBackupZip('/etc/passwd')).rejects.toMatchObject({ kind: 'denied', detail: expect.stringMatching(/^forbidden path/) });
    expect(await childNames()).toEqual(['Léa', 'Noé']);
  });

  it('brings a file of an older version up to date', async () => {
    const old = join(host.home, 'old.db');
    rmSync(old, { force: true });
    execFileSync('python3', [join(process.cwd(), 'ui/test/oldDatabase.py'), old, '20']);
    await restoreBackupZip(archiveFile('old.zip', zipSync({ 'mirabou.db': new Uint8Array(readFileSync(old)) })));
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

  it('removes the copies restores kept at the first rotation of a later day', async () => {
    mkdirSync(backups(), { recursive: true });
    const kept = ['avant-restauration-20260305-0800.db', 'avant-restauration-.db', 'avant-restauration-2026.txt'];
    for (const name of ['avant-restauration-20260304-1800.db', 'avant-restauration-20260304-1800-2.db', ...kept])
      writeFileSync(join(backups(), name), 'old');
    expect(await runAutoBackup(clock('2026-03-05T09:30:00'))).toMatchObject({ kind: 'done' });
    expect(readdirSync(backups()).sort()).toEqual([...kept, 'mirabou-backup-20260305-0930.db'].sort());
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
