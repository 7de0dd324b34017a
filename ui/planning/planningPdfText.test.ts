// The printed plan in the program's font set, read back with the system's PDF tools.
import { describe, expect, it } from 'vitest';
import { setPdfFontReader } from '../app/pdf';
import { TYPED, notEmbedded, readBack, readFontOnDisk } from '../test/pdfTools';
import { buildPlanningPdf } from './planningPdf';
import type { PlanningDuJour } from './planningRepo';
import type { PlagePlanifiee } from './records';

setPdfFontReader(readFontOnDisk);

function plage(heureDebut: string, titre: string): PlagePlanifiee {
  return {
    plageHoraireId: 1,
    heureDebut,
    heureFin: '23:00',
    type: 'activite_dirigee',
    nom: '',
    activite: { activiteId: titre, titre, themes: [], enfantsConcernes: [], duree: 20, materielRequis: [], raisonsDuChoix: [] },
  };
}

const plan = (date: string, plages: PlagePlanifiee[]): PlanningDuJour => ({ id: 1, date, profil_id: 1, date_generation: '', jour: { date, plages } });

describe('printed plan PDF', () => {
  it('prints letters beyond Latin-1 as typed and emoji as pictures, never as other letters, every font embedded', async () => {
    const bytes = await buildPlanningPdf(
      [plan('2026-05-04', [plage('09:00', TYPED[0]), plage('10:00', TYPED[1])]), plan('2026-05-05', [plage('09:00', `${TYPED[2]} ${TYPED[3]}`)])],
      'Małgorzata 🌟',
    );
    const { text, fonts } = readBack(bytes);
    const lines = text.split('\n').map((l) => l.trim());
    expect(lines).toContain('bien dormi');
    expect(lines).toContain('Łódź ğ');
    expect(lines).toContain('préparé par Małgorzata');
    // Nothing but the pictures stands where the emoji were: the cells read exactly the letters
    // typed, and no stray letter, digit or sign shows up anywhere.
    expect(lines.filter((l) => l !== '' && !/^(mirabou|préparé par|du |plage|lundi|mardi|9h00|10h00|—|édité le|bien dormi$|Łódź ğ$)/.test(l))).toEqual([]);
    // Four emoji outlines drawn as filled paths (the heart, the thumb, the sleeper, the star).
    const content = new TextDecoder('latin1').decode(bytes);
    expect((content.match(/\bc\n/g) ?? []).length).toBeGreaterThan(40);
    expect(notEmbedded(fonts)).toEqual([]);
    expect(fonts).toMatch(/NunitoSans/);
    expect(fonts).not.toMatch(/Helvetica/);
  });
});
