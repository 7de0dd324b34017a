// The file, dialog, opener and photo services against the real host (test bridge).
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join as joinNative } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestHost, type TestHost } from '../test/hostBridge';
import {
  assetUrl,
  copyFile,
  exists,
  join,
  mkdir,
  openDialog,
  openPath,
  openUrl,
  readDir,
  readFile,
  remove,
  resolveDirectory,
  revealItemInDir,
  writeFile,
} from './fs';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

async function bridge(method: 'GET' | 'POST', path: string, body?: unknown) {
  const r = await fetch(`${host.url}${path}`, {
    method,
    headers: { 'X-Bridge-Token': host.token, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r;
}

describe('files under the app-data folders', () => {
  it('writes, lists, reads, copies and removes, bytes unchanged', async () => {
    const base = await resolveDirectory('appLocalData');
    expect(base).toBe(host.dataDir);
    const folder = await join(base, 'exports', '1-Lea');
    const file = await join(folder, 'compte-rendu-jour-2026-05-01.pdf');
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 7) & 0xff);

    expect(await exists(folder)).toBe(false);
    await mkdir(folder, { recursive: true });
    await writeFile(file, bytes);
    expect(await readDir(folder)).toEqual([
      { name: 'compte-rendu-jour-2026-05-01.pdf', isDirectory: false, isFile: true, isSymlink: false },
    ]);
    expect(await readFile(file)).toEqual(bytes);
    expect(readFileSync(file)).toEqual(Buffer.from(bytes));

    const roaming = await resolveDirectory('appData');
    await mkdir(roaming, { recursive: true });
    const backup = await join(roaming, 'copy.db');
    await copyFile(file, backup);
    expect((await readFile(backup)).length).toBe(bytes.length);

    await remove(await join(base, 'exports'), { recursive: true });
    expect(await exists(file)).toBe(false);
  });

  it('refuses a Pictures file until its folder is picked, and keeps the pick across a restart', async () => {
    const pictures = joinNative(host.home, 'Pictures');
    mkdirSync(joinNative(pictures, 'holidays'), { recursive: true });
    const photo = joinNative(pictures, 'holidays', 'beach.jpg');
    writeFileSync(photo, 'jpeg');

    await expect(readFile(photo)).rejects.toMatchObject({ kind: 'denied', detail: `forbidden path: ${photo}` });

    expect((await bridge('POST', '/__bridge/test/dialog', { open: pictures })).status).toBe(200);
    const picked = await openDialog({ directory: true, recursive: true, title: 'choisir le dossier' });
    expect(picked).toBe(pictures);
    const shown = (await (await bridge('GET', '/__bridge/test/dialog')).json()) as Array<Record<string, unknown>>;
    expect(shown.at(-1)).toMatchObject({ kind: 'open', directory: true, recursive: true, title: 'choisir le dossier' });
    expect(new TextDecoder().decode(await readFile(photo))).toBe('jpeg');

    await host.restart();
    expect(new TextDecoder().decode(await readFile(photo))).toBe('jpeg');
    await expect(readFile(joinNative(host.configDir, '.persisted-scope'))).rejects.toMatchObject({
      kind: 'denied',
      detail: `forbidden path: ${joinNative(host.configDir, '.persisted-scope')}`,
    });
  });

  it('answers null when the user cancels a dialog', async () => {
    await bridge('POST', '/__bridge/test/dialog', [{ open: null }]);
    expect(await openDialog({ directory: true })).toBeNull();
  });
});

describe('opener', () => {
  it('hands allowed addresses and paths to the system and refuses the rest', async () => {
    await openUrl('tel:+33612345678');
    await expect(openUrl('ftp://example.org/file')).rejects.toMatchObject({
      kind: 'denied',
      detail: 'Not allowed to open url ftp://example.org/file',
    });
    const pdf = await join(await resolveDirectory('appLocalData'), 'planning.pdf');
    await writeFile(pdf, new TextEncoder().encode('%PDF-1.7'));
    await openPath(pdf);
    await revealItemInDir(pdf);
    await expect(openPath('/etc/passwd')).rejects.toMatchObject({ kind: 'denied', detail: 'Not allowed to open path /etc/passwd' });

    const opened = await (await bridge('GET', '/__bridge/test/opened')).json();
    expect(opened).toEqual([
      { command: 'open_url', target: 'tel:+33612345678' },
      { command: 'open_path', target: pdf },
      { command: 'reveal_item_in_dir', target: pdf },
    ]);
  });
});

describe('photo route', () => {
  it('serves files below photos/ and refuses anything else', async () => {
    const photos = joinNative(host.dataDir, 'photos');
    mkdirSync(photos, { recursive: true });
    mkdirSync(joinNative(host.dataDir, 'photos-evil'), { recursive: true });
    const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]);
    writeFileSync(joinNative(photos, 'a b%41.jpg'), jpeg);
    writeFileSync(joinNative(host.dataDir, 'photos-evil', 'x.jpg'), jpeg);
    writeFileSync(joinNative(host.dataDir, 'secret.jpg'), jpeg);

    const ok = await bridge('GET', assetUrl(joinNative(photos, 'a b%41.jpg')));
    expect(ok.status).toBe(200);
    expect(ok.headers.get('content-type')).toBe('image/jpeg');
    expect(Buffer.from(await ok.arrayBuffer())).toEqual(jpeg);

    for (const refused of [
      joinNative(host.dataDir, 'photos-evil', 'x.jpg'),
      joinNative(host.dataDir, 'secret.jpg'),
      `${photos}/../secret.jpg`,
      '/etc/passwd',
    ]) {
      expect((await bridge('GET', assetUrl(refused))).status, refused).toBe(403);
    }
  });
});
