// The daily report's cost with photos: rendering a report that carries 6 marked photos, as ratios
// to the same report with none and with 2. Only two photos print, so 6 against 2 should stay near
// 1 (the extra ones are never decoded); 2 against none is the price of the pictures themselves.
// Photos are 1024×768 PNG pictures made here.
// Then phone photos: a report carrying 6 photos of 3000×4000 pixels (JPEG, several MB each) against
// the same report with 6 photos already small (800×600): each photo of the moment is fitted into
// 1000 pixels once, when it is stored or arrives, and the report reads that copy, so the PDF stays
// light (goal: at most 2 MB) and quick (goal: at most 2×). Both sets get their copies first, as on
// arrival (that one-off cost is printed too); the report that finds no copy, fitting each printed
// photo itself, is timed for reference. Both run against the real host. Run with `make bench`.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import '../ui/app/i18n';
import type { DailyReportData } from '../ui/reports';
import { registerReportFonts, renderDailyReportPdf } from '../ui/reports/compteRenduPdf';
import { makeReportCopy } from '../ui/momentPhotos/reportPhotos';
import { startTestHost, type TestHost } from '../ui/test/hostBridge';
import { pngFile } from '../ui/test/pictures';
import { writePhotos } from './photoFiles';

const REPETITIONS = 7;

/** A photo-sized PNG with varied pixels, so it compresses like a picture rather than a flat fill. */
function photoPng(seed: number, width = 1024, height = 768): string {
  let x = seed * 2654435761;
  const png = pngFile(width, height, (i) => {
    x = (x * 1103515245 + 12345) >>> 0;
    return i / 7 + (x >>> 26);
  });
  return `data:image/png;base64,${png.toString('base64')}`;
}

const report = (photos: number): DailyReportData => ({
  enfantId: 1,
  enfantPrenom: 'Léa',
  amPrenom: 'Nadia',
  dateIso: '2026-05-01',
  activites: [
    { titre: 'Peinture propre', ressenti: 'LOVED', note: 'a ri aux éclats' },
    { titre: 'Comptines', ressenti: 'OK', note: null },
  ],
  photos: Array.from({ length: photos }, (_, i) => ({ dataUrl: pictures[i], legende: i % 2 ? null : 'au parc' })),
  inclureActivites: true,
  arrivee: '08:15',
  depart: '17:30',
  repasAppetit: 'bien',
  repasNote: 'a goûté les lentilles',
  gouterAppetit: 'moyen',
  gouterNote: null,
  biberons: null,
  sieste: '13h – 14h30',
  change: 'RAS',
  selles: 'oui',
  humeur: 'de bonne humeur',
  temperature: null,
  sante: null,
  motLibre: 'une belle journée pleine de découvertes',
  affaires: 'couches',
  couleurSaison: '#3E78A8',
});

let pictures: string[] = [];
let host: TestHost;

afterAll(async () => {
  await host.stop();
});

beforeAll(async () => {
  host = await startTestHost();
  // The bundled font addresses are the package files' paths under the project root.
  registerReportFonts((file) => resolve(process.env.MB_ROOT ?? process.cwd(), `.${file.replace(/\?.*$/, '')}`));
  pictures = Array.from({ length: 6 }, (_, i) => photoPng(i + 1));
});

async function timed(work: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

const timeOnce = (photos: number) => timed(() => renderDailyReportPdf(report(photos)));

const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

it('daily report with photos', async () => {
  await renderDailyReportPdf(report(6)); // fonts and generator warmed up
  // Interleaved, so a slow moment of the machine weighs on the three cases alike.
  const times: Record<number, number[]> = { 0: [], 2: [], 6: [] };
  for (let i = 0; i < REPETITIONS; i++) for (const n of [0, 2, 6]) times[n].push(await timeOnce(n));
  const [none, two, six] = [median(times[0]), median(times[2]), median(times[6])];
  console.log(`[bench] daily report, 6 photos / none: ${(six / none).toFixed(2)}×`);
  console.log(`[bench] daily report, 6 photos / 2 photos: ${(six / two).toFixed(2)}× (goal ≈ 1: only two print)`);
});

it('daily report with 6 phone photos', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'mirabou-bench-photos-'));
  try {
    const files = (kind: string) => Array.from({ length: 6 }, (_, i) => join(folder, `${kind}-${i}.jpg`));
    writePhotos(files('phone'), 3000, 4000, 85);
    writePhotos(files('small'), 800, 600, 85);
    const asDataUrls = (kind: string) => files(kind).map((f) => `data:image/jpeg;base64,${readFileSync(f).toString('base64')}`);
    const withPhotos = (urls: string[]): DailyReportData => ({
      ...report(0),
      photos: urls.map((dataUrl, i) => ({ dataUrl, legende: i % 2 ? null : 'au parc' })),
    });
    const phone = withPhotos(asDataUrls('phone'));
    const small = withPhotos(asDataUrls('small'));
    // Without copies first: every printed photo is fitted by the host as the report is written.
    const uncopied = await timed(() => renderDailyReportPdf(phone));
    const copying = await timed(async () => {
      for (const photo of phone.photos) await makeReportCopy(photo.dataUrl);
    });
    for (const photo of small.photos) await makeReportCopy(photo.dataUrl);
    const size = (await renderDailyReportPdf(phone)).length;
    await renderDailyReportPdf(small);
    const times: Record<string, number[]> = { phone: [], small: [] };
    for (let i = 0; i < REPETITIONS; i++) {
      for (const [name, data] of [['phone', phone], ['small', small]] as const) {
        times[name].push(await timed(() => renderDailyReportPdf(data)));
      }
    }
    const photoBytes = files('phone').reduce((n, f) => n + readFileSync(f).length, 0);
    console.log(
      `[bench] daily report with 6 phone photos (3000×4000, ${(photoBytes / 1e6).toFixed(1)} MB of photos): PDF ${(size / 1e6).toFixed(2)} MB (goal at most 2 MB)`,
    );
    const [p, m] = [median(times.phone), median(times.small)];
    console.log(
      `[bench] daily report, 6 phone photos / 6 small photos: ${(p / m).toFixed(2)}× (${p.toFixed(0)} ms against ${m.toFixed(0)} ms; goal at most 2×)`,
    );
    console.log(
      `[bench] phone photos fitted once on arrival: ${(copying / 6).toFixed(0)} ms per photo; a report finding no copy: ${(uncopied / m).toFixed(2)}× (${uncopied.toFixed(0)} ms)`,
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
