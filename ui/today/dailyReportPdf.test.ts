// The daily report rendered for real, read back with the system's PDF tools: every character
// typed comes back as typed, emoji included, and every font is inside the file.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { COMPTE_RENDU_VIDE, inputFromForm } from './compteRenduForm';
import { normaliserCompteRendu } from './compteRenduJour';
import { registerReportFonts, renderDailyReportPdf } from './dailyReportPdf';

// The bundled addresses, read from the packages on disk.
registerReportFonts((file) => join(process.cwd(), file.replace(/^\/@fs/, '').replace(/^\//, '').replace(/\?.*$/, '')));

export const TYPED = ['bien dormi 😴', '❤️ 👍', 'Łódź', 'ğ'];

export function readBack(bytes: Uint8Array): { text: string; fonts: string } {
  const file = join(mkdtempSync(join(tmpdir(), 'mb-pdf-')), 'doc.pdf');
  writeFileSync(file, bytes);
  return {
    text: execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }),
    fonts: execFileSync('pdffonts', [file], { encoding: 'utf8' }),
  };
}

/** The rows of pdffonts that are not embedded (its "emb" column). */
export function notEmbedded(fonts: string): string[] {
  return fonts
    .split('\n')
    .slice(2)
    .filter((line) => line.trim() !== '')
    .filter((line) => / no +(yes|no) +(yes|no) +\d+ +\d+ *$/.test(line));
}

describe('daily report PDF', () => {
  it('prints every character as typed, emoji included, with every font embedded', async () => {
    const input = inputFromForm(
      { ...COMPTE_RENDU_VIDE, sieste: TYPED[0], sante: TYPED[1], motLibre: `${TYPED[2]} et ${TYPED[3]}`, humeur: 'calme 🙂' },
      1,
      '2026-05-01',
    );
    const bytes = await renderDailyReportPdf({
      ...normaliserCompteRendu(input),
      enfantId: 1,
      enfantPrenom: 'Zoé 🌟',
      amPrenom: 'Małgorzata',
      dateIso: '2026-05-01',
      activites: [{ titre: 'Peinture', ressenti: 'LOVED', note: 'a adoré 👍' }],
      photos: [],
      couleurSaison: null,
    });
    const { text, fonts } = readBack(bytes);
    const flat = text.replace(/\s+/g, ' ');
    for (const typed of [...TYPED.slice(0, 1), '👍', 'Łódź', 'ğ', 'Zoé 🌟', 'Małgorzata', 'calme 🙂', 'a adoré 👍']) expect(flat).toContain(typed);
    // ❤️ is a heart and its presentation selector: the heart must come back, never a letter.
    expect(flat).toMatch(/❤\uFE0F? ?👍/);
    expect(notEmbedded(fonts)).toEqual([]);
    expect(fonts).toMatch(/NotoEmoji/);
  });
});
