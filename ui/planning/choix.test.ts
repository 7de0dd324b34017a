import { describe, expect, it } from 'vitest';
import { choisirActivite, scoreActivite } from './choix';
import { activite, contexteChoix, plage, scoring, suite } from './engineFixtures';
import { autreIdee } from './generateur';
import type { VarieteParJour } from './preferences';
import { PREFERENCES_PAR_DEFAUT } from './records';

const SLOT = plage(1, '09:00', '10:00');
const prefs = (varieteParJour: VarieteParJour) => ({ ...PREFERENCES_PAR_DEFAUT, varieteParJour });

describe('score', () => {
  it('adds up the terms of the worked example to -7', () => {
    const candidat = activite('A', { theme_principal: 'langage', themes_secondaires: ['motricite_fine'] });
    const ctx = scoring({
      totalActivitesChoisies: 4,
      comptesThemes: { langage: 2, creatif: 2 },
      themesRecents: [['langage'], ['motricite_fine', 'creatif']],
    });
    expect(scoreActivite(candidat, ctx)).toBe(-7);
  });

  it.each([
    ['outdoors in fine weather', { lieu: 'exterieur' }, {}, 2],
    ['inside or outside in fine weather', { lieu: 'les_deux' }, {}, 1],
    ['outdoors, weather not fine', { lieu: 'exterieur' }, { meteoFavorable: false }, 0],
    ['outdoors, fine-weather bonus off', { lieu: 'exterieur' }, { exterieurSiBeau: false }, 0],
    ['the day’s seasonal theme', { fete_id: 'carnaval' }, { feteActive: 'carnaval' }, 12],
    ['another seasonal theme', { fete_id: 'paques' }, { feteActive: 'carnaval' }, 0],
    ['recently used', {}, { idsRecemmentUsees: new Set(['A']) }, -5],
    ['four secondary themes count three', { themes_secondaires: ['a', 'b', 'c', 'd'] }, {}, 3],
    ['a theme never placed', {}, { totalActivitesChoisies: 10, comptesThemes: { creatif: 10 } }, 2],
    ['a theme placed too often', {}, { totalActivitesChoisies: 5, comptesThemes: { langage: 2 } }, -3],
    ['penalties switched off', {}, { exclureCategoriesRecentes: false, equilibreSurPeriode: false, themesRecents: [['langage']], totalActivitesChoisies: 5, comptesThemes: { langage: 5 } }, 0],
    ['a theme placed twice on a day counts once', {}, { equilibreSurPeriode: false, themesRecents: [['langage', 'langage']] }, -3],
  ])('%s', (_nom, champs, ctx, attendu) => {
    expect(scoreActivite(activite('A', champs), scoring(ctx))).toBe(attendu);
  });
});

describe('choice', () => {
  // Scores 3, 2, 1, 0 and -1 by their secondary themes; E is the worst.
  const catalogue = [
    activite('D', { themes_secondaires: [] }),
    activite('A', { themes_secondaires: ['x', 'y', 'z'] }),
    activite('B', { themes_secondaires: ['x', 'y'] }),
    activite('C', { themes_secondaires: ['x'] }),
    activite('B2', { themes_secondaires: ['x', 'y'] }),
  ];

  it('takes the best score with low variety, ties in catalogue order', () => {
    const choix = choisirActivite(SLOT, catalogue.slice(1), contexteChoix({ prefs: prefs('basse'), rng: suite(0.99) }));
    expect(choix?.activite.id).toBe('A');
    const egaux = choisirActivite(SLOT, [catalogue[4], catalogue[2]], contexteChoix({ prefs: prefs('basse') }));
    expect(egaux?.activite.id).toBe('B2');
  });

  it.each([
    ['moyenne', 0, 'A'],
    ['moyenne', 0.99, 'B2'],
    ['haute', 0.99, 'D'],
    ['haute', 0.7, 'C'],
    ['n’importe', 0.99, 'B2'],
  ])('variety %s with draw %s picks %s among the best', (variete, tirage, attendu) => {
    const choix = choisirActivite(SLOT, catalogue, contexteChoix({ prefs: prefs(variete as VarieteParJour), rng: suite(tirage) }));
    expect(choix?.activite.id).toBe(attendu);
  });

  it('places an activity of the day again rather than leave the slot empty', () => {
    const ctx = contexteChoix({ idsExclus: ['A', 'B'], prefs: prefs('basse') });
    expect(choisirActivite(SLOT, [activite('A'), activite('B', { themes_secondaires: ['x'] })], ctx)?.activite.id).toBe('B');
    expect(choisirActivite(SLOT, [activite('A'), activite('C')], { ...ctx, idsExclus: ['A'] })?.activite.id).toBe('C');
  });

  it('gives nothing when no activity passes the filters', () => {
    expect(choisirActivite(plage(1, '09:00', '09:00'), catalogue, contexteChoix())).toBeNull();
  });

  it('says why, in order', () => {
    const choix = choisirActivite(
      SLOT,
      [activite('A', { theme_principal: 'nature', lieu: 'exterieur', energie_enfant: 'calme', fete_id: 'carnaval' })],
      contexteChoix({ meteo: 'froid', prefs: { ...prefs('basse'), interieurSiPluie: false }, scoring: scoring({ totalActivitesChoisies: 3, comptesThemes: { langage: 3 }, feteActive: 'carnaval', meteoFavorable: false }) }),
    );
    expect(choix?.raisons).toEqual(['thème nature', 'nouveau thème dans la période', 'activité extérieure (météo OK)', 'activité calme', 'thème de saison carnaval']);
    const premier = choisirActivite(SLOT, [activite('A')], contexteChoix());
    expect(premier?.raisons).toEqual(['thème langage']);
  });

  it('another idea never gives back the activity in the slot and draws like a medium variety', () => {
    const ctx = contexteChoix({ prefs: prefs('basse'), rng: suite(0.99) });
    expect(autreIdee(SLOT, 'A', catalogue, ctx)?.activite.id).toBe('C');
    expect(autreIdee(SLOT, 'A', [activite('A')], ctx)).toBeNull();
  });
});
