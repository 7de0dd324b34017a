import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../app/i18n';
import { toIsoDate } from '../app/dates';
import { activite, contexteChoix, enfant, scoring } from '../test/planningFixtures';
import { texteAPart } from './adaptation';
import { choisirParmi } from './choix';
import { texteParlePetitsObjets } from './petitsObjets';
import { repartirEnfants } from './participants';
import { horsSaison, meteoDuMois } from './saisons';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 0, 15, 9));
});
afterEach(() => vi.useRealTimers());

/** A child of `mois` months on 15 January 2026. */
const age = (id: number, mois: number) => enfant(id, { prenom: `E${id}`, date_naissance: toIsoDate(new Date(2026, 0 - mois, 15)) });

describe('small objects, said in any language of the catalogue', () => {
  it.each<[string, boolean]>([
    ['Les pâtes crues peuvent étouffer : rester à côté.', true],
    ['Compter les perles avant et après le jeu.', true],
    ['Pompons de plus de 3 cm car ils peuvent être portés à la bouche.', true],
    ['Graines rangées hors de portée, certaines s’avalent facilement.', true],
    ['Small objects only for children who no longer mouth things.', true],
    ['Uncooked pasta is a choking hazard.', true],
    ['La pasta cruda puede atragantar.', true],
    ['Rohe Nudeln können zum Ersticken führen.', true],
    ['Kleine Gegenstände nur für ältere Kinder.', true],
    // a precaution already met is no hazard
    ['Objets assez gros pour ne pas être avalés.', false],
    ['Fève de jeu de grande taille, impossible à avaler.', false],
    ['Instruments d’une seule pièce (pas de grelot ni de petite pièce détachable).', false],
    ['Lids at least 4 cm wide, with no seals or small parts.', false],
    ['Translucent shapes too big to be swallowed.', false],
    ['Formas translúcidas demasiado grandes para poder tragarlas.', false],
    ['Gegenstände zu groß zum Verschlucken.', false],
    ['Vérifier roues et petites pièces des voitures avant de les confier aux moins de 3 ans.', false],
    // the mouth alone is not a choking hazard
    ['Peinture prévue pour les tout-petits qui portent les doigts à la bouche.', false],
    ['', false],
  ])('%s', (texte, attendu) => {
    expect(texteParlePetitsObjets(texte)).toBe(attendu);
  });
});

describe('who takes part', () => {
  const petits = activite('P', { age_min_mois: 12, nb_enfants_max: 2, conseils_securite: 'Les pâtes crues peuvent étouffer.' });

  it('keeps apart, with the reason, a child too young and a child under three from small objects, and makes a larger group take turns', () => {
    const enfants = [age(1, 8), age(2, 30), age(3, 40), age(4, 44), age(5, 50)];
    const fois = new Map<number, number>();
    const tours: number[][] = [];
    for (let i = 0; i < 3; i++) {
      const { concernes, aPart } = repartirEnfants(petits, enfants, fois);
      expect(aPart.filter((e) => e.raison !== 'groupe').map((e) => [e.enfant.id, e.raison])).toEqual([[1, 'age'], [2, 'petits_objets']]);
      for (const { enfant: e, raison } of aPart) if (raison === 'groupe') fois.set(e.id, (fois.get(e.id) ?? 0) + 1);
      tours.push(concernes.map((e) => e.id));
    }
    // The child who waited goes first next time.
    expect(tours).toEqual([[3, 4], [3, 5], [4, 5]]);
  });

  it('names those kept apart with their age and reason; a child no longer known is left out', () => {
    const enfants = new Map([[1, { ...age(1, 8), prenom: 'Noah' }], [2, { ...age(2, 4), prenom: 'Lou' }], [3, { ...age(3, 30), prenom: 'Jade' }], [4, { ...age(4, 40), prenom: 'Tom' }]]);
    const texte = texteAPart(
      {
        enfantsAPart: [
          { id: 1, raison: 'age' },
          { id: 2, raison: 'age' },
          { id: 3, raison: 'petits_objets' },
          { id: 4, raison: 'groupe' },
          { id: 9, raison: 'age' },
        ],
      },
      enfants,
      translate,
    );
    expect(texte).toBe(
      'à part : Noah (8 mois, trop jeune pour cette activité) ; Lou (4 mois, motricité libre à côté) ; Jade (2 ans et 6 mois, petits objets : à garder à distance) ; Tom (groupe complet, au prochain tour)',
    );
    expect(texteAPart({}, enfants, translate)).toBeNull();
  });
});

describe('seasons', () => {
  it.each<[string, string, boolean]>([
    ['Été', '2026-01-15', true],
    ['Printemps, Été, Automne', '2026-12-01', true],
    ['Printemps, Été, Automne', '2026-03-01', false],
    ['Automne (thématique)', '2026-10-10', false],
    ['Rentrée', '2026-09-05', false],
    ["Toute l'année", '2026-01-15', false],
  ])('"%s" on %s is out of season: %s', (saisonnalite, jour, attendu) => {
    expect(horsSaison({ saisonnalite, saison_debut: null, saison_fin: null }, jour)).toBe(attendu);
  });

  it('an activity with its own window is held to it, not to its words', () => {
    expect(horsSaison({ saisonnalite: 'Hiver', saison_debut: '02-01', saison_fin: '03-10' }, '2026-03-05')).toBe(false);
  });

  it('an activity of another season is chosen only when nothing else fits, and a third time in a week only then too', () => {
    const ete = activite('E', { saisonnalite: 'Été', themes_secondaires: ['a', 'b', 'c'] });
    const toute = activite('T');
    const ctx = (utilisationsSemaine: Map<string, number>) =>
      contexteChoix({ dateDuJour: '2026-01-15', scoring: scoring({ utilisationsSemaine }), prefs: { ...contexteChoix().prefs, varieteParJour: 'basse' } });
    expect(choisirParmi([ete, toute], ctx(new Map()))?.activite.id).toBe('T');
    expect(choisirParmi([ete], ctx(new Map()))?.activite.id).toBe('E');
    // Twice this week already: another season's activity comes before a third time.
    expect(choisirParmi([ete, toute], ctx(new Map([['T', 2]])))?.activite.id).toBe('E');
    expect(choisirParmi([toute], ctx(new Map([['T', 2]])))?.activite.id).toBe('T');
  });

  it.each<[string, string]>([
    ['2026-01-15', 'froid'],
    ['2026-03-31', 'froid'],
    ['2026-04-01', 'favorable'],
    ['2026-10-31', 'favorable'],
    ['2026-11-01', 'froid'],
  ])('a day without forecast on %s counts as %s', (jour, meteo) => {
    expect(meteoDuMois(jour)).toBe(meteo);
  });
});
