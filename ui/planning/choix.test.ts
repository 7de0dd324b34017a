import { describe, expect, it } from 'vitest';
import { choisirActivite, scoreActivite } from './choix';
import { activite, contexteChoix, enfant, plage, scoring, suite } from '../test/planningFixtures';
import { autreIdee } from './generateur';
import type { VarieteParJour } from '../day';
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

  it('leaves the slot empty rather than place an activity of the day again', () => {
    const ctx = contexteChoix({ idsExclus: ['A', 'B'], prefs: prefs('basse') });
    expect(choisirActivite(SLOT, [activite('A'), activite('B', { themes_secondaires: ['x'] })], ctx)).toBeNull();
    expect(choisirActivite(SLOT, [activite('A'), activite('C')], { ...ctx, idsExclus: ['A'] })?.activite.id).toBe('C');
  });

  it('takes an outdoor activity in the outdoor slot when the day lets the children out', () => {
    const dedans = activite('I', { themes_secondaires: ['a', 'b', 'c'] });
    const dehors = activite('O', { lieu: 'les_deux' });
    const exterieure = { ...SLOT, type: 'activite_exterieure' };
    const ctx = contexteChoix({ prefs: prefs('basse') });
    expect(choisirActivite(exterieure, [dedans, dehors], ctx)?.activite.id).toBe('O');
    expect(choisirActivite(SLOT, [dedans, dehors], ctx)?.activite.id).toBe('I');
    expect(choisirActivite(exterieure, [dedans, dehors], { ...ctx, meteo: 'pluie' })?.activite.id).toBe('I');
    expect(choisirActivite(exterieure, [dedans], ctx)?.activite.id).toBe('I');
  });

  it('prefers what suits more of the group', () => {
    const bebe = enfant(1, { date_naissance: '2025-06-01' });
    const grands = [enfant(2, { date_naissance: '2022-01-01' }), enfant(3, { date_naissance: '2022-03-01' })];
    const pourLesGrands = activite('G', { age_min_mois: 24, themes_secondaires: ['a'] });
    const pourTous = activite('T', { age_min_mois: 6 });
    expect(choisirActivite(SLOT, [pourLesGrands, pourTous], contexteChoix({ enfants: [bebe, ...grands], prefs: prefs('basse') }))?.activite.id).toBe('T');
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
