// The daily report's cost with photos: rendering a report that carries 6 marked photos, as ratios
// to the same report with none and with 2. Only two photos print, so 6 against 2 should stay near
// 1 (the extra ones are never decoded); 2 against none is the price of the pictures themselves.
// Photos are 1024×768 PNG pictures made here. Run with `make bench`.
import { deflateSync } from 'node:zlib';
import { resolve } from 'node:path';
import { beforeAll, it } from 'vitest';
import '../ui/app/i18n';
import type { DailyReportData } from '../ui/today';
import { registerReportFonts, renderDailyReportPdf } from '../ui/today/dailyReportPdf';

const REPETITIONS = 7;

function crc32(bytes: Uint8Array): number {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type: string, data: Uint8Array): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A photo-sized PNG with varied pixels, so it compresses like a picture rather than a flat fill. */
function photoPng(seed: number, width = 1024, height = 768): string {
  const rows = Buffer.alloc((width * 3 + 1) * height);
  let x = seed * 2654435761;
  for (let i = 0; i < rows.length; i++) {
    if (i % (width * 3 + 1) === 0) continue; // filter byte 0
    x = (x * 1103515245 + 12345) >>> 0;
    rows[i] = (i / 7 + (x >>> 26)) & 0xff;
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', new Uint8Array()),
  ]);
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

beforeAll(() => {
  // The bundled font addresses are the package files' paths under the project root.
  registerReportFonts((file) => resolve(process.env.MB_ROOT ?? process.cwd(), `.${file.replace(/\?.*$/, '')}`));
  pictures = Array.from({ length: 6 }, (_, i) => photoPng(i + 1));
});

async function timeOnce(photos: number): Promise<number> {
  const start = performance.now();
  await renderDailyReportPdf(report(photos));
  return performance.now() - start;
}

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
