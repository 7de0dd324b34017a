import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Activite } from '../catalogue';
import { famillesAllergenes } from '../catalogue';
import { addDays, startOfWeek, toIsoDate } from '../app/dates';
import { activite, contexteChoix, enfant, materiel, plage } from '../test/planningFixtures';
import { filtresDeLaPlage, filtresDuGroupe, filtresDuJour, filtresDuRun, passeFiltresDurs } from './filtres';
import type { ContexteChoix } from './records';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 1, 28, 10)); // 28 February 2025
});
afterEach(() => vi.useRealTimers());

const UNE_HEURE = plage(1, '09:00', '10:00');

type Cas = [string, Partial<Activite>, Partial<ContexteChoix>, boolean, ReturnType<typeof plage>?];

const cartons = [materiel(1, 'Cartons de déménagement'), materiel(2, 'Feutres')];

const cas: Cas[] = [
  // age, at the moment of the run: born on 31 January, 0 months on 28 February
  ['a child younger than the minimum age', { age_min_mois: 1 }, { enfants: [enfant(1, { date_naissance: '2025-01-31' })] }, false],
  ['the bounds are allowed', { age_min_mois: 0, age_max_mois: 0 }, { enfants: [enfant(1, { date_naissance: '2025-01-31' })] }, true],
  ['one child of two too old: it still suits half the group', { age_max_mois: 24 }, { enfants: [enfant(1, { date_naissance: '2025-01-31' }), enfant(2, { date_naissance: '2020-01-01' })] }, true],
  ['two children of three too old', { age_max_mois: 24 }, { enfants: [enfant(1, { date_naissance: '2025-01-31' }), enfant(2, { date_naissance: '2020-01-01' }), enfant(3, { date_naissance: '2020-01-01' })] }, false],
  ['children without a birth date do not count in the half', { age_max_mois: 24 }, { enfants: [enfant(1, { date_naissance: '2020-01-01' }), enfant(2, { date_naissance: '' }), enfant(3, { date_naissance: '' })] }, false],
  ['a school child is offered the catalogue’s oldest activities', { age_min_mois: 48, age_max_mois: 60 }, { enfants: [enfant(1, { date_naissance: '2018-09-01' })], bornesAges: { min: 6, max: 60 } }, true],
  ['a newborn takes part in nothing, not even the catalogue’s youngest activities', { age_min_mois: 6, age_max_mois: 18 }, { enfants: [enfant(1, { date_naissance: '2025-01-31' })], bornesAges: { min: 6, max: 60 } }, false],
  ['a baby too young does not stop the others', { age_min_mois: 12 }, { enfants: [enfant(1, { date_naissance: '2025-01-31' }), enfant(2, { date_naissance: '2023-01-01' })] }, true],
  // small objects: nobody under three takes part
  ['small objects and a child of 30 months', { conseils_securite: 'Les pâtes crues peuvent étouffer.' }, { enfants: [enfant(1, { date_naissance: '2022-08-15' })] }, false],
  ['small objects and a child of 3 years', { conseils_securite: 'Les pâtes crues peuvent étouffer.' }, { enfants: [enfant(1, { date_naissance: '2022-02-01' })] }, true],
  ['small objects said in the material', { materiel_texte: 'petits objets variés, pince' }, { enfants: [enfant(1, { date_naissance: '2023-01-01' })] }, false],
  ['objects too big to be swallowed are no hazard', { conseils_securite: 'Objets assez gros pour ne pas être avalés.' }, { enfants: [enfant(1, { date_naissance: '2024-01-01' })] }, true],
  ['a child without a birth date passes', { age_min_mois: 30 }, { enfants: [enfant(1, { date_naissance: '' })] }, true],
  // group size
  ['too few children', { nb_enfants_min: 2 }, {}, false],
  ['more children than the activity takes: a sub-group takes part', { nb_enfants_max: 1 }, { enfants: [enfant(1), enfant(2)] }, true],
  ['too few children old enough', { nb_enfants_min: 2, age_min_mois: 12 }, { enfants: [enfant(1), enfant(2, { date_naissance: '2025-01-31' })] }, false],
  ['no child: age, group and allergens pass', { age_min_mois: 60, nb_enfants_min: 2, titre: 'lait' }, { enfants: [] }, true],
  // slot length
  ['a slot of no length', {}, {}, false, plage(2, '09:00', '09:00')],
  ['a slot ending before it starts', {}, {}, false, plage(2, '10:00', '09:00')],
  ['a slot shorter than the minimum', { duree_min_min: 20 }, {}, false, plage(2, '09:00', '09:15')],
  ['the maximum length does not filter', { duree_max_min: 5 }, {}, true],
  // place and weather
  ['outdoors on a stay-inside day, even in fine weather', { lieu: 'exterieur' }, { contexte: 'tout-dedans' }, false],
  ['outdoors in rain', { lieu: 'exterieur' }, { meteo: 'pluie' }, false],
  ['outdoors in cold', { lieu: 'exterieur' }, { meteo: 'froid' }, false],
  ['outdoors in rain when rain does not keep inside', { lieu: 'exterieur' }, { meteo: 'pluie', prefs: { ...contexteChoix().prefs, interieurSiPluie: false } }, true],
  ['inside or outside passes in rain', { lieu: 'les_deux' }, { meteo: 'pluie', contexte: 'tout-dedans' }, true],
  // energy
  ['lively on a tired day', { energie_enfant: 'dynamique' }, { contexte: 'fatigues' }, false],
  ['lively on an off-colour day', { energie_enfant: 'dynamique' }, { contexte: 'patraque' }, false],
  ['lively on an energetic day', { energie_enfant: 'dynamique' }, { contexte: 'energiques' }, true],
  // allergens
  ['wheat allergy and bread dough', { titre: 'Pâte à sel', deroule: 'Mélanger le blé et le sel' }, { enfants: [enfant(1, { allergies: 'Allergique au blé' })] }, false],
  ['wheat allergy and a plural', { materiel_texte: 'deux blés' }, { enfants: [enfant(1, { allergies: 'blé' })] }, false],
  ['wheat allergy does not reach "table" or "meuble"', { titre: 'Jeu de table', deroule: 'sous le meuble' }, { enfants: [enfant(1, { allergies: 'Allergique au blé' })] }, true],
  ['a milk allergy written in English', { materiel_texte: '50 cl de lait' }, { enfants: [enfant(1, { allergies: 'Milk, dairy' })] }, false],
  ['an egg allergy written in German', { materiel_texte: '4 œufs' }, { enfants: [enfant(1, { allergies: 'Hühnereier' })] }, false],
  ['a gluten allergy and the safety advice', { titre: 'Bac sensoriel', conseils_securite: 'tenir à l’écart un enfant allergique au gluten' }, { enfants: [enfant(1, { allergies: 'maladie cœliaque' })] }, false],
  ['a gluten allergy and the variations', { variations: 'avec de la semoule' }, { enfants: [enfant(1, { allergies: 'gluten' })] }, false],
  ['any child of the slot counts', { titre: 'Crêpes', materiel_texte: 'farine' }, { enfants: [enfant(1), enfant(2, { allergies: 'farine' })] }, false],
  ['a food outside the families is kept out by its own word', { titre: 'Salade de kiwi' }, { enfants: [enfant(1, { allergies: 'kiwi' })] }, false],
  ['a text that names no food excludes nothing', { titre: 'Salade de kiwi' }, { enfants: [enfant(1, { allergies: 'eczéma de contact' })] }, true],
  // material
  ['linked material all available', {}, { materielDispo: cartons, mappingMateriel: new Map([['A', [1, 2]]]) }, true],
  ['one linked material unavailable, even when the text names an available one', { materiel_texte: 'cartons' }, { materielDispo: cartons, mappingMateriel: new Map([['A', [1, 3]]]) }, false],
  ['empty words only', { materiel_texte: 'petits, etc.' }, {}, true],
  ['the significant word is available', { materiel_texte: 'petits cartons, etc.' }, { materielDispo: cartons }, true],
  ['singular and plural name one material', { materiel_texte: 'petits cartons, etc.' }, { materielDispo: [materiel(1, 'carton')] }, true],
  ['a plural in x', { materiel_texte: 'rouleaux' }, { materielDispo: [materiel(1, 'Rouleau à pâtisserie')] }, true],
  ['words that describe do not pair materials', { materiel_texte: 'gros crayons, grosses perles' }, { materielDispo: [materiel(1, 'gros blocs emboîtables'), materiel(2, 'petites voitures')] }, false],
  ['whole words only', { materiel_texte: 'cartons' }, { materielDispo: [materiel(1, 'cartonnage')] }, false],
  // season window and weekly limit
  ['over the new year: 31 December', { saison_debut: '12-15', saison_fin: '01-10' }, { dateDuJour: '2025-12-31' }, true],
  ['over the new year: 5 January as a date', { saison_debut: '12-15', saison_fin: '01-10' }, { dateDuJour: new Date(2026, 0, 5) }, true],
  ['over the new year: 1 February', { saison_debut: '12-15', saison_fin: '01-10' }, { dateDuJour: '2026-02-01' }, false],
  ['inside a plain window', { saison_debut: '02-01', saison_fin: '03-10' }, { dateDuJour: '2026-03-10' }, true],
  ['outside a plain window', { saison_debut: '02-01', saison_fin: '03-10' }, { dateDuJour: '2026-03-11' }, false],
  ['only a start: all year', { saison_debut: '02-01' }, { dateDuJour: '2026-08-01' }, true],
  ['no day: the window is not looked at', { saison_debut: '02-01', saison_fin: '03-10' }, {}, true],
  ['a seasonal activity once the week has one', { fete_id: 'carnaval' }, { saisonDejaPlaceeCetteSemaine: true }, false],
  ['a plain activity once the week has a seasonal one', {}, { saisonDejaPlaceeCetteSemaine: true }, true],
];

/** The verdict of the stages a run applies the filters in, each on its own. */
function passeParEtapes(candidat: Activite, slot: ReturnType<typeof plage>, ctx: ContexteChoix): boolean {
  return filtresDuRun(candidat, ctx) && filtresDuGroupe(candidat, ctx) && filtresDuJour([candidat], ctx).length === 1 && filtresDeLaPlage(candidat, slot, ctx);
}

describe('hard filters', () => {
  it.each(cas)('%s', (_nom, champs, ctx, attendu, slot = UNE_HEURE) => {
    expect(passeFiltresDurs(activite('A', champs), slot, contexteChoix(ctx))).toBe(attendu);
    expect(passeParEtapes(activite('A', champs), slot, contexteChoix(ctx))).toBe(attendu);
  });

  it('1 March makes the child of 31 January one month old', () => {
    vi.setSystemTime(new Date(2025, 2, 1, 10));
    expect(passeFiltresDurs(activite('A', { age_min_mois: 1 }), UNE_HEURE, contexteChoix({ enfants: [enfant(1, { date_naissance: '2025-01-31' })] }))).toBe(true);
  });

  it('reads the French texts of a translated activity', () => {
    const traduite = activite('A', { titre: 'Pancakes', materiel_texte: 'milk, flour', textes_fr: { titre: 'Crêpes', materiel_texte: 'lait, farine', deroule: '', variations: '', conseils_securite: '' } });
    expect(passeFiltresDurs(traduite, UNE_HEURE, contexteChoix({ enfants: [enfant(1, { allergies: 'lait' })] }))).toBe(false);
  });
});

describe('allergen families of an allergies text', () => {
  it.each<[string, string[]]>([
    ['Allergique aux ARACHIDES et au lait', ['lait', 'arachide']],
    ['peanuts', ['arachide']],
    ['alergia a los frutos secos y al huevo', ['fruits_a_coque', 'oeuf']],
    ['Weizen, Senf', ['gluten', 'moutarde']],
    ['une table, un meuble', []],
    ['', []],
  ])('%s', (texte, attendus) => {
    expect(famillesAllergenes(texte)).toEqual(attendus);
  });
});

describe('calendar', () => {
  it('a Sunday belongs to the week begun six days before', () => {
    expect(toIsoDate(startOfWeek(new Date(2026, 2, 8, 15)))).toBe('2026-03-02');
    expect(toIsoDate(startOfWeek(new Date(2026, 2, 2)))).toBe('2026-03-02');
    expect(toIsoDate(new Date(2026, 2, 5))).toBe('2026-03-05');
  });

  it('moves by calendar days across the clock change, keeping the time', () => {
    const samedi = new Date(2026, 2, 28, 0, 30); // the clocks go forward that night in Paris
    const moved = addDays(samedi, 2);
    expect([toIsoDate(moved), moved.getHours(), moved.getMinutes()]).toEqual(['2026-03-30', 0, 30]);
    expect(toIsoDate(addDays(new Date(2026, 0, 1), -1))).toBe('2025-12-31');
  });
});
