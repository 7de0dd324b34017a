import { describe, expect, it } from 'vitest';
import { defaultActiveIds, type LangueSaison } from './calendrier';
import { activeFetesIds, lireChoixFetes, lireFetesDemandees } from './choix';
import { dateDepuisIso } from './jours';
import { compteurActives, idsVisibles, moisDeLAnnee, nomDuMois, texteDateRepere } from './monAnnee';

const iso = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const lignes = (langue: LangueSaison) => moisDeLAnnee(2026, langue).flatMap((m) => m.reperes.map((r) => ({ ...r, mois: m.mois })));

describe('months of the year', () => {
  it('lists 39 rows for 36 ids in French 2026, 17 of them on by default', () => {
    const mois = moisDeLAnnee(2026, 'fr');
    expect(lignes('fr')).toHaveLength(39);
    const visibles = idsVisibles(mois);
    expect(visibles).toHaveLength(36);
    expect(compteurActives(visibles, activeFetesIds({}, defaultActiveIds()))).toBe('17 / 36');
    expect(mois[7].reperes.map((r) => r.id)).toEqual(['journee_du_chat']);
  });

  it('shows a theme once per month where a window starts, with its language badge', () => {
    const merci = lignes('fr').filter((r) => r.id === 'merci_ceux_qui_nous_aiment');
    expect(merci.map((r) => [r.mois, r.propreLangue, r.dateRevisable])).toEqual([
      [2, true, false],
      [4, true, false],
      [5, true, false],
      [9, true, false],
    ]);
    const crepesEn = lignes('en').filter((r) => r.id === 'jour_des_crepes');
    expect(crepesEn.map((r) => iso(r.debut))).toEqual(['2026-02-02']);
    const merciDe = lignes('de').filter((r) => r.id === 'merci_ceux_qui_nous_aiment');
    expect(merciDe.map((r) => iso(r.debut))).toEqual(['2026-05-10']);
  });

  it('badges special days by scope and by year table', () => {
    const badge = (langue: LangueSaison, id: string) => {
      const r = lignes(langue).find((l) => l.id === id);
      return r && [r.propreLangue, r.dateRevisable];
    };
    expect(badge('fr', 'holi')).toEqual([false, true]);
    expect(badge('fr', 'nouvelle_annee')).toEqual([false, false]);
    expect(badge('en', 'saint_patrick')).toEqual([true, false]);
    expect(badge('fr', 'saint_patrick')).toBeUndefined();
    expect(badge('fr', 'semaine_du_gout')).toEqual([true, false]);
    expect(badge('fr', 'avent')).toEqual([false, false]);
  });

  it('puts themes before special days within a month, each by start', () => {
    const octobre = moisDeLAnnee(2026, 'fr')[9].reperes.map((r) => `${r.nature} ${r.id}`);
    expect(octobre).toEqual([
      'theme merci_ceux_qui_nous_aiment',
      'theme semaine_du_gout',
      'theme citrouilles',
      'clin_oeil journee_du_sourire',
      'clin_oeil journee_des_animaux',
    ]);
  });
});

describe('date texts', () => {
  const repere = (debut: string, fin: string) => ({
    id: 'x',
    nature: 'theme' as const,
    debut: dateDepuisIso(debut)!,
    fin: dateDepuisIso(fin)!,
  });
  it.each([
    ['fr-FR', '2026-06-21', '2026-06-21', '21 juin'],
    ['fr-FR', '2026-10-09', '2026-10-16', '9–16 octobre'],
    ['en-GB', '2026-09-21', '2026-10-25', '21 September – 25 October'],
  ])('%s: %s to %s reads "%s"', (locale, debut, fin, attendu) => {
    // ICU puts thin or narrow no-break spaces around the range dash.
    expect(texteDateRepere(repere(debut, fin), locale).replace(/[\u2009\u202f]/g, ' ')).toBe(attendu);
  });

  it('capitalises month names', () => {
    expect([nomDuMois(2026, 0, 'fr-FR'), nomDuMois(2026, 2, 'de-DE'), nomDuMois(2026, 7, 'es-ES')]).toEqual([
      'Janvier',
      'März',
      'Agosto',
    ]);
  });
});

describe('stored choices', () => {
  it('keeps only yes/no choices, and reads anything else as no choice', () => {
    const choix = lireChoixFetes('{"avent":"non","holi":"oui","lanternes":"peut-être"}');
    expect(choix).toEqual({ avent: 'non', holi: 'oui' });
    const actives = activeFetesIds(choix, defaultActiveIds());
    expect(actives.size).toBe(17);
    expect([actives.has('avent'), actives.has('holi')]).toEqual([false, true]);
    for (const texte of [null, '', 'pas du json', '[]', 'null', '42', '"oui"']) expect(lireChoixFetes(texte)).toEqual({});
  });

  it('keeps only whole years strictly between 1900 and 3000', () => {
    expect(lireFetesDemandees('{"a":2026,"b":1900,"c":3000,"d":2026.5,"e":"2026"}')).toEqual({ a: 2026 });
  });

  it('keeps an id named like an object property as a plain entry', () => {
    const choix = lireChoixFetes('{"__proto__":"oui","constructor":"non"}');
    expect(Object.keys(choix).sort()).toEqual(['__proto__', 'constructor']);
    expect(Object.getPrototypeOf(choix)).toBe(Object.prototype);
    expect(activeFetesIds(choix, []).has('__proto__')).toBe(true);
  });
});
