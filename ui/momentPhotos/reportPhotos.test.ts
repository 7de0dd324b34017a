// Report copies of the photos of the moment, against the real host: made when a photo is stored
// and at start for the photos a report can still carry. The report's reading of them is tested
// beside the report.
import { existsSync, mkdirSync, readFileSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it, vi } from 'vitest';
import { getDb } from '../db';
import { invoke } from '../host';
import { addDays, toIsoDate } from '../app/dates';
import { withTestHost } from '../test/testHost';
import { bigPicture, reportCopyFile } from '../test/pictures';
import { makeMissingReportCopies, photosMomentRepo } from './photosMoment';

const testHost = withTestHost();

const copyOf = (picture: string) => reportCopyFile(testHost().dataDir, picture);

/** The copy's bytes as the data URL a report embeds. */
const copyAsDataUrl = (picture: string) => `data:image/jpeg;base64,${readFileSync(copyOf(picture)).toString('base64')}`;

it('makes the report copy of a photo of the moment as it is stored: the photo fitted as a report prints it', async () => {
  const picture = bigPicture(3);
  await photosMomentRepo.ajouterPhoto({ enfantId: 1, date: '2026-05-01', plageId: null, activiteId: null, photoPath: picture });
  await expect.poll(() => existsSync(copyOf(picture)), { timeout: 10_000 }).toBe(true);
  expect(copyAsDataUrl(picture)).toBe(await invoke('report_picture', { dataUrl: picture }));
});

it("makes at start the copies today's and yesterday's photos lack, and removes the copies past retention", async () => {
  const now = new Date(2026, 4, 31, 8);
  const [today, yesterday, older] = [bigPicture(5), bigPicture(7), bigPicture(11)];
  const db = await getDb();
  for (const [date, picture] of [[toIsoDate(now), today], [toIsoDate(addDays(now, -1)), yesterday], [toIsoDate(addDays(now, -3)), older]]) {
    await db.execute(
      `INSERT INTO photos_moment (enfant_id, date, photo_path, inclure_compte_rendu, created_at) VALUES (1, $1, $2, 1, 'x')`,
      [date, picture],
    );
  }
  const folder = join(testHost().dataDir, 'photos', 'report');
  mkdirSync(folder, { recursive: true });
  const [pastRetention, recent] = [join(folder, `${'a'.repeat(64)}.jpg`), join(folder, `${'b'.repeat(64)}.jpg`)];
  for (const file of [pastRetention, recent]) writeFileSync(file, 'x');
  const longAgo = Date.now() / 1000 - 40 * 86_400;
  utimesSync(pastRetention, longAgo, longAgo);

  await makeMissingReportCopies(now);
  expect([today, yesterday, older].map((p) => existsSync(copyOf(p)))).toEqual([true, true, false]);
  expect([existsSync(pastRetention), existsSync(recent)]).toEqual([false, true]);
});

// Every start runs the catch-up: when the copies are there, it learns so from the photos' keys
// alone, and no photo crosses the bridge.
it('finds at start that every copy is there without reading any photo', async () => {
  const now = new Date(2026, 5, 30, 8);
  const pictures = [bigPicture(19), bigPicture(23)];
  for (const picture of pictures) {
    await photosMomentRepo.ajouterPhoto({ enfantId: 1, date: toIsoDate(now), plageId: null, activiteId: null, photoPath: picture });
    await expect.poll(() => existsSync(copyOf(picture)), { timeout: 10_000 }).toBe(true);
  }
  const ipc = window.__MIRABOU_IPC__!;
  const sent = vi.spyOn(ipc, 'invoke');
  try {
    await makeMissingReportCopies(now);
    const answers = await Promise.all(sent.mock.results.map((r) => Promise.resolve(r.value).catch((e: unknown) => e)));
    const read = JSON.stringify(answers);
    expect(read).not.toContain('data:image');
    expect(read.length).toBeLessThan(2_000);
    expect(sent.mock.calls.map(([cmd]) => cmd)).not.toContain('report_photo_copy');
  } finally {
    sent.mockRestore();
  }
});

