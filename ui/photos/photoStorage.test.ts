import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { SMALL_JPEG } from '../test/pictures';
import {
  dataUrlThumbnailPath,
  deletePhoto,
  fitWithin,
  makeMissingThumbnails,
  makeThumbnail,
  parseDataUrl,
  photoPathToDataUrl,
  resolvePhotoSrc,
  storedThumbnailPath,
} from './photoStorage';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
  mkdirSync(join(host.dataDir, 'photos'), { recursive: true });
});
afterAll(async () => {
  await host.stop();
});
afterEach(() => {
  vi.restoreAllMocks();
});

const UUID = '3f2a1c4e-9b7d-4e21-8a6f-0c5d2b1e7a90';
const STORED = `photos/${UUID}.jpg`;
const JPEG_BYTES = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 0xff, 0xd9]);
const PNG_URL = 'data:image/png;base64,iVBORw0KGgo=';

describe('stored size', () => {
  const cases: Array<[number, number, number, number]> = [
    [4000, 3000, 800, 600],
    [3024, 4032, 600, 800],
    [1000, 500, 800, 400],
    [799, 1200, 533, 800],
    [1600, 1201, 800, 601], // 600.5 rounds up
    [1201, 1600, 601, 800],
    [1280, 720, 800, 450], // a webcam frame
    [800, 800, 800, 800],
    [640, 480, 640, 480],
    [801, 801, 800, 800],
    [20000, 10, 800, 1], // never a side of 0 pixels
  ];
  it.each(cases)('%i × %i → %i × %i', (w, h, ew, eh) => {
    expect(fitWithin(w, h)).toEqual({ width: ew, height: eh });
  });
});

describe('parseDataUrl', () => {
  const cases: Array<[string, unknown]> = [
    ['data:image/png;base64,iVBO', { mime: 'image/png', base64: 'iVBO' }],
    ['data:image/jpeg;base64,AA\nBB', { mime: 'image/jpeg', base64: 'AA\nBB' }],
    ['data:image/png;base64,', null],
    ['data:image/png,iVBO', null],
    ['data:;base64,AAAA', null],
    ['photos/x.jpg', null],
  ];
  it.each(cases)('%j', (text, expected) => {
    expect(parseDataUrl(text)).toEqual(expected);
  });
});

describe('display address', () => {
  it('of a stored photo is the photo route of its file under the local data folder', async () => {
    const src = await resolvePhotoSrc(STORED);
    expect(src).toBe(`/asset/${encodeURIComponent(join(host.dataDir, 'photos', `${UUID}.jpg`))}`);
  });

  const cases: Array<[string, string | null, string | null]> = [
    ['null', null, null],
    ['empty', '', null],
    ['a picture data URL is shown as it is', PNG_URL, PNG_URL],
    ['a webp data URL', 'data:image/webp;base64,UklGRg==', 'data:image/webp;base64,UklGRg=='],
    ['an SVG data URL is no picture', 'data:image/svg+xml;base64,PHN2Zz4=', null],
    ['an HTML data URL is no picture', 'data:text/html;base64,PGI+', null],
    ['a path out of the photos folder', 'photos/../mirabou.db', null],
    ['an absolute path', '/etc/passwd', null],
    ['a photo name in capitals', `photos/${UUID.toUpperCase()}.jpg`, null],
    ['another extension', `photos/${UUID}.png`, null],
    ['a sub-folder', `photos/a/${UUID}.jpg`, null],
  ];
  it.each(cases)('%s', async (_, path, expected) => {
    expect(await resolvePhotoSrc(path)).toBe(expected);
  });
});

describe('thumbnails', () => {
  const jpeg = Buffer.from(SMALL_JPEG, 'base64');

  it('are named after the stored photo, and only for the stored form', () => {
    expect(storedThumbnailPath(STORED)).toBe(`photos/thumbs/${UUID}.jpg`);
    for (const path of [null, '', PNG_URL, 'photos/../x.jpg', `photos/thumbs/${UUID}.jpg`, `photos/${UUID.toUpperCase()}.jpg`]) {
      expect(storedThumbnailPath(path)).toBeNull();
    }
  });

  it('of an imported photo is made beside it, under the name the lists show', async () => {
    const stored = 'photos/6a1e4c2b-0d3f-4b5a-9c8e-7f6a5b4c3d2e.jpg';
    writeFileSync(join(host.dataDir, stored), jpeg);
    await makeThumbnail(stored);
    expect(existsSync(join(host.dataDir, storedThumbnailPath(stored)!))).toBe(true);
  });

  it('of a picture data URL is made under the digest the page works out for it', async () => {
    const dataUrl = `data:image/jpeg;base64,${SMALL_JPEG}`;
    await makeThumbnail(dataUrl);
    const thumb = await dataUrlThumbnailPath(dataUrl);
    expect(thumb).toMatch(/^photos\/thumbs\/[0-9a-f]{64}\.jpg$/);
    expect(existsSync(join(host.dataDir, thumb!))).toBe(true);
    expect(await dataUrlThumbnailPath('data:image/svg+xml;base64,PHN2Zz4=')).toBeNull();
  });

  it('of photos stored before thumbnails existed are made by the pass at start', async () => {
    const older = ['0a0a0a0a-1111-4222-8333-444455556666', '0b0b0b0b-1111-4222-8333-444455556666'].map((u) => `photos/${u}.jpg`);
    for (const stored of older) writeFileSync(join(host.dataDir, stored), jpeg);
    await makeMissingThumbnails();
    for (const stored of older) expect(existsSync(join(host.dataDir, storedThumbnailPath(stored)!))).toBe(true);
  });

  it('build their addresses from the data folder asked of the host once', async () => {
    const ipc = (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke: (cmd: string) => Promise<unknown> } } }).window
      .__MIRABOU_IPC__;
    const invoke = vi.spyOn(ipc, 'invoke');
    const addresses = await Promise.all(Array.from({ length: 30 }, () => resolvePhotoSrc(STORED)));
    expect(new Set(addresses).size).toBe(1);
    expect(invoke.mock.calls.filter(([cmd]) => cmd.startsWith('plugin:path|')).length).toBeLessThanOrEqual(1);
  });
});

describe('photo as data URL', () => {
  it('reads a stored photo as JPEG Base64', async () => {
    writeFileSync(join(host.dataDir, STORED), JPEG_BYTES);
    expect(await photoPathToDataUrl(STORED)).toBe(`data:image/jpeg;base64,${JPEG_BYTES.toString('base64')}`);
  });

  it('answers null for a missing file, without a warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await photoPathToDataUrl('photos/00000000-0000-4000-8000-000000000000.jpg')).toBeNull();
    expect(warn).not.toHaveBeenCalled();
  });

  const cases: Array<[string, string | null, string | null]> = [
    ['null stays null', null, null],
    ['empty stays empty', '', ''],
    ['a picture data URL is returned unchanged', PNG_URL, PNG_URL],
    ['a data URL of another type is not sent', 'data:text/html;base64,PGI+', null],
  ];
  it.each(cases)('%s', async (_, path, expected) => {
    expect(await photoPathToDataUrl(path)).toBe(expected);
  });

  it('never reads a file named by a path outside the photos form', async () => {
    writeFileSync(join(host.dataDir, 'secret.jpg'), JPEG_BYTES);
    expect(await photoPathToDataUrl('photos/../secret.jpg')).toBeNull();
    expect(await photoPathToDataUrl('secret.jpg')).toBeNull();
  });
});

describe('deletePhoto', () => {
  it('removes a stored photo file and its thumbnail', async () => {
    const file = join(host.dataDir, STORED);
    writeFileSync(file, Buffer.from(SMALL_JPEG, 'base64'));
    await makeThumbnail(STORED);
    const thumb = join(host.dataDir, storedThumbnailPath(STORED)!);
    expect(existsSync(thumb)).toBe(true);
    await deletePhoto(STORED);
    expect(existsSync(file)).toBe(false);
    expect(existsSync(thumb)).toBe(false);
  });

  it('does nothing, and logs nothing, for a missing file, a data URL or no path', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await deletePhoto(STORED);
    await deletePhoto(PNG_URL);
    await deletePhoto(null);
    await deletePhoto('');
    expect(warn).not.toHaveBeenCalled();
  });

  it('never removes a file named by a path outside the photos form', async () => {
    const db = join(host.configDir, 'kept.db');
    mkdirSync(host.configDir, { recursive: true });
    writeFileSync(db, 'x');
    const local = join(host.dataDir, 'kept.jpg');
    writeFileSync(local, 'x');
    for (const path of ['photos/../kept.jpg', `photos/../../../config/fr.mirabou.desktop/kept.db`, 'kept.jpg', local]) {
      await deletePhoto(path);
    }
    expect(existsSync(db)).toBe(true);
    expect(existsSync(local)).toBe(true);
  });
});
