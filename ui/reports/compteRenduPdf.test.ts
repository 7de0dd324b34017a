// The daily report rendered for real, read back with the system's PDF tools: every character
// typed comes back as typed, emoji included, and every font is inside the file.
import { describe, expect, it } from 'vitest';
import { TYPED, fontFileOnDisk, notEmbedded, readBack } from '../test/pdfTools';
import { COMPTE_RENDU_VIDE, inputFromForm } from './compteRenduForm';
import { normaliserCompteRendu } from './compteRenduJour';
import { registerReportFonts, renderDailyReportPdf } from './compteRenduPdf';

registerReportFonts(fontFileOnDisk);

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

  it('reads no emoji font for a report without emoji', async () => {
    const input = inputFromForm({ ...COMPTE_RENDU_VIDE, sieste: 'bien dormi', motLibre: 'Łódź' }, 1, '2026-05-01');
    const bytes = await renderDailyReportPdf({
      ...normaliserCompteRendu(input),
      enfantId: 1,
      enfantPrenom: 'Zoé',
      amPrenom: '',
      dateIso: '2026-05-01',
      activites: [],
      photos: [],
      couleurSaison: null,
    });
    const { text, fonts } = readBack(bytes);
    expect(text).toContain('Łódź');
    expect(fonts).not.toMatch(/NotoEmoji/);
    expect(notEmbedded(fonts)).toEqual([]);
  });
});
