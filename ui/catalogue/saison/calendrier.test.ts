import { describe, expect, it } from 'vitest';
import { CLINS_OEIL, THEMES_SAISON, defaultActiveIds, type LangueSaison, type ThemeSaison } from './calendrier';
import { dateDepuisIso } from './jours';
import { datePaques, resolveDateRule, type RegleDate } from './regles';
import {
  fenetresAnnee,
  finThemeSaison,
  langueSaison,
  listReperesAnnee,
  resolveClinOeil,
  resolvePaletteSaison,
  resolveThemeSaison,
} from './resolution';

const iso = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const jour = (texte: string) => dateDepuisIso(texte)!;
const theme = (id: string) => THEMES_SAISON.find((t) => t.id === id)!;
const clin = (id: string) => CLINS_OEIL.find((c) => c.id === id)!;
const DEFAUT = new Set(defaultActiveIds());

describe('date rules', () => {
  it.each([
    [2024, '2024-03-31'],
    [2025, '2025-04-20'],
    [2026, '2026-04-05'],
    [2027, '2027-03-28'],
    [2028, '2028-04-16'],
    [2029, '2029-04-01'],
    [2030, '2030-04-21'],
    [2031, '2031-04-13'],
  ])('Easter Sunday %i is %s', (annee, attendu) => {
    const paques = datePaques(annee);
    expect(iso(paques)).toBe(attendu);
    expect([paques.getDay(), paques.getHours()]).toEqual([0, 0]);
  });

  const regle = (r: RegleDate) => iso(resolveDateRule(r, 2026));
  it.each<[string, RegleDate, string]>([
    ['4th Sunday of Lent', { type: 'careme_dimanche', rang: 4 }, '2026-03-15'],
    ['Easter -52', { type: 'paques', decalage: -52 }, '2026-02-12'],
    ['last Friday of June', clin('fete_fin_annee').date, '2026-06-26'],
    ['4th Thursday of November', clin('thanksgiving_americain').date, '2026-11-26'],
    ['2nd Monday of October', clin('thanksgiving_canadien').date, '2026-10-12'],
    ['1st Friday of October', clin('journee_du_sourire').date, '2026-10-02'],
    ['listed year', clin('holi').date, '2026-03-04'],
    ['day past the month end runs over', { type: 'nieme_jour', mois: 2, jourSemaine: 1, rang: 5 }, '2026-03-02'],
    ['last Sunday counted back from the 31st', { type: 'nieme_jour', mois: 5, jourSemaine: 0, rang: -1 }, '2026-05-31'],
    ['2nd last Sunday', { type: 'nieme_jour', mois: 5, jourSemaine: 0, rang: -2 }, '2026-05-24'],
  ])('%s', (_nom, r, attendu) => expect(regle(r)).toBe(attendu));

  it.each([
    ['holi', 2031, '2031-03-10'],
    ['nouvel_an_chinois', 2025, '2025-02-05'],
    ['hanoucca', 2027, '2027-12-25'],
  ])('%s in %i falls on %s (table or its fallback)', (id, annee, attendu) => {
    expect(iso(resolveDateRule(clin(id).date, annee))).toBe(attendu);
  });

  it('falls back when a listed entry is not two numbers', () => {
    const r: RegleDate = { type: 'table', dates: { 2026: '03', 2027: 'xx-04', 2028: '03-04-05' }, repli: { mois: 3, jour: 10 } };
    expect([2026, 2027, 2028].map((y) => iso(resolveDateRule(r, y)))).toEqual(['2026-03-10', '2027-03-10', '2028-03-10']);
  });
});

describe('theme windows', () => {
  const fenetres = (id: string, langue: LangueSaison, annee = 2026) =>
    fenetresAnnee(theme(id), annee, langue).map((f) => `${iso(f.debut)}..${iso(f.fin)}`);

  it('gives the 2026 windows of the movable themes', () => {
    expect(fenetres('carnaval', 'fr')).toEqual(['2026-02-12..2026-02-17']);
    expect(fenetres('oeufs_lapins', 'fr')).toEqual(['2026-03-30..2026-04-06']);
    expect(fenetres('semaine_du_gout', 'fr')).toEqual(['2026-10-09..2026-10-16']);
    expect(fenetres('semaine_du_gout', 'en')).toEqual([]);
    expect(fenetres('jour_des_crepes', 'fr')).toEqual(['2026-02-02..2026-02-02']);
    expect(fenetres('jour_des_crepes', 'en')).toEqual(['2026-02-02..2026-02-02', '2026-02-17..2026-02-17']);
  });

  it.each<[LangueSaison, string[]]>([
    ['fr', ['2026-05-31', '2026-06-21', '2026-03-01', '2026-10-04']],
    ['en', ['2026-03-15', '2026-06-21']],
    ['es', ['2026-05-03', '2026-03-19']],
    ['de', ['2026-05-10', '2026-05-14']],
  ])('keeps only the one-day thank-you windows of its language (%s)', (langue, jours) => {
    expect(fenetres('merci_ceux_qui_nous_aiment', langue)).toEqual(jours.map((j) => `${j}..${j}`));
  });
});

describe('theme of a date', () => {
  it.each<[string, LangueSaison, string | null]>([
    ['2026-10-25', 'fr', 'citrouilles'], // 7 days over feuilles_marrons' 35
    ['2026-10-24', 'fr', 'feuilles_marrons'],
    ['2026-10-12', 'fr', 'semaine_du_gout'],
    ['2026-10-12', 'en', 'feuilles_marrons'],
    ['2026-01-15', 'fr', 'couronnes_galette'], // 14 days over neige_glacons' 32
    ['2026-02-02', 'fr', 'jour_des_crepes'],
    ['2026-02-17', 'fr', 'carnaval'],
    ['2026-02-17', 'en', 'jour_des_crepes'], // one day against six
    ['2026-06-21', 'fr', 'merci_ceux_qui_nous_aiment'],
    ['2026-06-20', 'fr', 'eau_sable_pieds_nus'],
    ['2026-03-15', 'en', 'merci_ceux_qui_nous_aiment'],
    ['2026-03-15', 'fr', null],
    ['2026-08-15', 'fr', null],
    ['2026-01-01', 'fr', null],
  ])('%s in %s gives %s', (date, langue, attendu) => {
    expect(resolveThemeSaison(jour(date), langue, DEFAUT)?.id ?? null).toBe(attendu);
  });

  it('ignores the time of day and inactive themes', () => {
    expect(resolveThemeSaison(new Date(2026, 9, 25, 23, 59), 'fr', DEFAUT)?.id).toBe('citrouilles');
    const sansCitrouilles = new Set([...DEFAUT].filter((id) => id !== 'citrouilles'));
    expect(resolveThemeSaison(jour('2026-10-25'), 'fr', sansCitrouilles)?.id).toBe('feuilles_marrons');
  });

  it('keeps table order between windows of equal length', () => {
    const jumeau: ThemeSaison = { ...theme('citrouilles'), id: 'jumeau' };
    const actives = new Set([...DEFAUT, 'jumeau']);
    const date = jour('2026-10-27');
    expect(resolveThemeSaison(date, 'fr', actives, [...THEMES_SAISON, jumeau])?.id).toBe('citrouilles');
    expect(resolveThemeSaison(date, 'fr', actives, [jumeau, ...THEMES_SAISON])?.id).toBe('jumeau');
  });

  it('gives the end of the window holding the date', () => {
    expect(iso(finThemeSaison(jour('2026-10-26'), 'fr', DEFAUT)!)).toBe('2026-10-31');
    expect(iso(finThemeSaison(jour('2026-01-20'), 'fr', DEFAUT)!)).toBe('2026-02-15');
    expect(finThemeSaison(jour('2026-08-15'), 'fr', DEFAUT)).toBeNull();
  });
});

describe('windows over the year end', () => {
  const hiver: ThemeSaison = {
    ...theme('avent'),
    id: 'hiver',
    fenetres: [{ debut: { type: 'fixe', mois: 12, jour: 20 }, fin: { type: 'fixe', mois: 1, jour: 5 } }],
  };
  const themes = [...THEMES_SAISON, hiver];
  const actives = new Set([...DEFAUT, 'hiver']);

  it('moves the end into the next year', () => {
    expect(fenetresAnnee(hiver, 2026, 'fr').map((f) => [iso(f.debut), iso(f.fin)])).toEqual([['2026-12-20', '2027-01-05']]);
  });

  it.each([
    ['2026-12-31', 'hiver', '2027-01-05'],
    ['2027-01-01', 'hiver', '2027-01-05'],
    ['2027-01-05', 'couronnes_galette', '2027-01-15'], // 14 days against 17
    ['2027-01-06', 'couronnes_galette', '2027-01-15'],
    ['2026-12-10', 'avent', '2026-12-25'],
  ])('on %s the theme is %s, until %s', (date, id, fin) => {
    expect(resolveThemeSaison(jour(date), 'fr', actives, themes)?.id).toBe(id);
    expect(iso(finThemeSaison(jour(date), 'fr', actives, themes)!)).toBe(fin);
  });
});

describe('special days and palette', () => {
  it('finds the first special day of the date in table order', () => {
    const actives = new Set([...DEFAUT, 'fete_de_la_musique', 'premier_jour_ete']);
    expect(resolveClinOeil(jour('2026-06-21'), 'fr', actives)?.id).toBe('fete_de_la_musique');
    // Neither has a palette: the theme's is used.
    expect(resolvePaletteSaison(jour('2026-06-21'), 'fr', actives)).toEqual({
      couleurs: ['#D98BA0', '#5B7C99', '#EAD3D9'],
      texte: 'clair',
      porteur: 'theme',
    });
  });

  it('lets a special day with a palette carry it', () => {
    const actives = new Set([...DEFAUT, 'bonhomme_de_neige']);
    const palette = resolvePaletteSaison(jour('2026-01-18'), 'fr', actives)!;
    expect([palette.couleurs[0], palette.texte, palette.porteur]).toEqual(['#FFFFFF', 'sombre', 'clin_oeil']);
    expect(resolveThemeSaison(jour('2026-01-18'), 'fr', actives)?.id).toBe('neige_glacons');
    expect(resolvePaletteSaison(jour('2026-01-18'), 'fr', DEFAUT)?.porteur).toBe('theme');
  });

  it('uses the language palette where there is one', () => {
    expect(resolvePaletteSaison(jour('2026-02-13'), 'en', DEFAUT)?.couleurs[0]).toBe('#6B2D8B');
    expect(resolvePaletteSaison(jour('2026-02-13'), 'de', DEFAUT)?.couleurs[0]).toBe('#E8467C');
    expect(resolvePaletteSaison(jour('2026-08-15'), 'fr', DEFAUT)).toBeNull();
  });

  it('never resolves a special day outside its language', () => {
    const tout = new Set([...THEMES_SAISON, ...CLINS_OEIL].map((e) => e.id));
    expect(resolveClinOeil(jour('2026-03-17'), 'fr', tout)).toBeNull();
    expect(resolveClinOeil(jour('2026-03-17'), 'en', tout)?.id).toBe('saint_patrick');
  });
});

describe('landmarks of a year', () => {
  const fr2026 = listReperesAnnee(2026, 'fr');

  it('counts 39 landmarks for 36 ids in French 2026, 17 of them active by default', () => {
    expect(fr2026.filter((r) => r.nature === 'theme')).toHaveLength(17);
    expect(fr2026.filter((r) => r.nature === 'clin_oeil')).toHaveLength(22);
    const ids = new Set(fr2026.map((r) => r.id));
    expect(ids.size).toBe(36);
    expect([...ids].filter((id) => DEFAUT.has(id))).toHaveLength(17);
    expect(ids.has('saint_patrick')).toBe(false);
  });

  it('orders by start, themes before special days on the same day', () => {
    expect(fr2026.slice(0, 4).map((r) => `${r.id} ${iso(r.debut)}`)).toEqual([
      'nouvelle_annee 2026-01-01',
      'couronnes_galette 2026-01-02',
      'neige_glacons 2026-01-15',
      'bonhomme_de_neige 2026-01-18',
    ]);
    const le20mars = fr2026.filter((r) => iso(r.debut) === '2026-03-20').map((r) => r.id);
    expect(le20mars).toEqual(['semis_pousses', 'premier_jour_printemps']);
    const starts = fr2026.map((r) => iso(r.debut));
    expect(starts).toEqual([...starts].sort());
  });

  it('lists the default ids, themes first', () => {
    expect(defaultActiveIds()).toEqual([
      ...THEMES_SAISON.map((t) => t.id),
      'journee_du_sourire',
      'journee_gentillesse',
      'journee_des_calins',
    ]);
  });
});

describe('season language and dates', () => {
  it.each([
    ['de-AT', 'de'],
    ['pt', 'fr'],
    ['EN', 'en'],
    ['es-419', 'es'],
    ['', 'fr'],
  ])('%s gives %s', (code, attendu) => expect(langueSaison(code)).toBe(attendu));

  it.each(['2026-02-30', '2026-13-01', '2026-00-10', '2026-10', '2026-1x-02', '', '2026-10-25-1'])(
    'reads "%s" as no date',
    (texte) => expect(dateDepuisIso(texte)).toBeNull(),
  );

  it('counts windows in calendar days across daylight-saving changes', () => {
    // 2026-03-29 and 2026-10-25 are the changes in Paris; both windows keep their day counts.
    expect(iso(resolveDateRule({ type: 'paques', decalage: 1 }, 2026))).toBe('2026-04-06');
    expect(resolveThemeSaison(jour('2026-03-29'), 'fr', DEFAUT)?.id).toBe('semis_pousses');
    expect(iso(finThemeSaison(jour('2026-03-30'), 'fr', DEFAUT)!)).toBe('2026-04-06');
  });
});
