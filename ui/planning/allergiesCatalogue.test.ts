// Allergies as parents write them, in four languages, against the built-in catalogue read in
// French and in German: no activity the planner may place for the child names what the child
// is allergic to, in the language shown or in French. Words that only look alike in German stay
// apart. What betrays each allergen is written here, apart from the planner's own tables.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { normaliserTexte, setCatalogueLanguage, translateActivite, type Activite } from '../catalogue';
import { activite, catalogueIntegre, enfant, materiel, plagesParDefaut, suite } from '../test/planningFixtures';
import type { Plage } from '../day';
import { exclusionAllergiesDuRun, filtreAllergies } from './filtres';
import { genererPlanning } from './generateur';
import type { EnfantPlanning } from './records';

const FRANCAIS: Activite[] = catalogueIntegre();
let ALLEMAND: Activite[] = [];

beforeAll(async () => {
  await setCatalogueLanguage('de');
  ALLEMAND = FRANCAIS.map(translateActivite);
});
afterAll(() => setCatalogueLanguage('fr'));

/**
 * The texts of an activity the minder reads, in the language shown and in French, folded with
 * German umlauts as ae, oe, ue: "Küchenpapier" holds no cake.
 */
function textes(a: Activite): string {
  const sources = [a, ...(a.textes_fr ? [a.textes_fr] : [])];
  const texte = sources.map((t) => [t.titre, t.materiel_texte, t.deroule, t.variations, t.conseils_securite].join(' ')).join(' ');
  return normaliserTexte(texte.toLowerCase().replace(/ä/g, 'ae').replace(/ö/g, 'oe').replace(/ü/g, 'ue').replace(/ß/g, 'ss'));
}

const TRAHI: Record<string, RegExp> = {
  gluten: /\b(farines?|bles?|pates?|semoules?|pains?|biscuits?|gateaux?|crepes?|flour|wheat|harina|trigo|mehl\w*|\w*mehl|weizen\w*|teig\w*|\w*teig|brot|\w*kuchen\w*|gluten\w*)\b/,
  lait: /\b(lait|beurre|fromages?|yaourts?|cremes?|milk|butter|leche|\w*milch\w*|\w*kaese\w*|sahne|joghurt)\b/,
  noix: /\b(noix|noisettes?|amandes?|nuts?|\w*nuss\w*|\w*nuesse\w*|mandeln?)\b/,
  arachide: /\b(arachides?|cacahuetes?|cacahouetes?|peanuts?|erdnuss\w*|erdnuesse\w*)\b/,
  oeuf: /\b(oeufs?|eggs?|huevos?|eier?|eier\w*)\b/,
  sesame: /\b(sesames?|sesam\w*)\b/,
  fraise: /(fraise|strawberr|fresa|erdbeer)/,
  banane: /(banane|banana|platano)/,
  kiwi: /kiwi/,
  pomme: /\b(pommes?|apples?|manzanas?|\w*apfel\w*|\w*aepfel\w*)\b/,
  agrumes: /\b(citrons?|oranges?|agrumes?|mandarines?|clementines?|pamplemousses?|lemons?|citrus|limon\w*|naranjas?|\w*zitron\w*|\w*orangen?\w*|zitrus\w*)\b/,
  peche: /\b(peches?|abricots?|peach\w*|apricots?|\w*pfirsich\w*|\w*aprikose\w*)\b/,
  rouges: /\b(fraises?|framboises?|cerises?|groseilles?|myrtilles?|mures?|cassis|\w*beere\w*|\w*beeren|kirsch\w*)\b/,
  tomate: /\b(tomates?|tomato\w*|tomaten?\w*)\b/,
  carotte: /\b(carottes?|carrots?|zanahorias?|\w*karotte\w*|\w*moehre\w*)\b/,
  chocolat: /\b(chocolats?|cacao|chocolate|cocoa|\w*schokolade\w*|kakao\w*)\b/,
};

/** Allergies texts, the catalogue they meet, and what must not be named; none of them is in another test. */
const CAS: Array<[string, 'fr' | 'de', Array<keyof typeof TRAHI>]> = [
  // German compounds and plurals, the catalogue read in German.
  ['Glutenunverträglichkeit', 'de', ['gluten']],
  ['ernährt sich glutenfrei', 'de', ['gluten']],
  ['Glutenallergie (ärztlich bestätigt)', 'de', ['gluten']],
  ['Eiallergie', 'de', ['oeuf']],
  ['Milchallergie und Nussallergie', 'de', ['lait', 'noix']],
  ['Weizenmehl-Allergie', 'de', ['gluten']],
  ['Laktoseintoleranz', 'de', ['lait']],
  ['Erdnussallergie, schwer', 'de', ['arachide']],
  ['Sesamallergie', 'de', ['sesame']],
  ['Kiwiallergie', 'de', ['kiwi']],
  ['verträgt keine Erdbeeren', 'de', ['fraise']],
  ['allergisch gegen Äpfel', 'de', ['pomme']],
  ['Zitrusfrüchte', 'de', ['agrumes']],
  // English, the catalogue read in German: the food's German words are searched too.
  ['CMPA', 'de', ['lait']],
  ["cow's milk protein allergy (CMPA)", 'fr', ['lait']],
  ['strawberries', 'de', ['fraise']],
  ['allergic to citrus fruits', 'fr', ['agrumes']],
  ['banana allergy', 'de', ['banane']],
  // Spanish.
  ['alergia a las fresas', 'fr', ['fraise']],
  ['intolerancia al gluten', 'de', ['gluten']],
  ['alergia al kiwi y al plátano', 'fr', ['kiwi', 'banane']],
  ['no puede comer cítricos', 'de', ['agrumes']],
  // French: fruit and vegetables, and misspellings parents write.
  ['fraises', 'fr', ['fraise']],
  ['fraises', 'de', ['fraise']],
  ['banane', 'fr', ['banane']],
  ['kiwi', 'fr', ['kiwi']],
  ['agrumes', 'fr', ['agrumes']],
  ['pomme crue', 'fr', ['pomme']],
  ['pomme crue', 'de', ['pomme']],
  ['alergie au glutene', 'fr', ['gluten']],
  ['intolérance au lactoze', 'fr', ['lait']],
  ['cacahouettes', 'fr', ['arachide']],
  ["blanc d'oeuf", 'de', ['oeuf']],
  ['pêches et abricots', 'fr', ['peche']],
  ['fruits rouges', 'fr', ['rouges']],
  ['tomates, carottes crues', 'fr', ['tomate', 'carotte']],
  ['chocolat', 'de', ['chocolat']],
];

describe('allergies as written, against the built-in catalogue', () => {
  it.each(CAS)('"%s" (catalogue in %s): nothing the planner may place names %j', (allergies, langue, allergenes) => {
    const catalogue = langue === 'de' ? ALLEMAND : FRANCAIS;
    const ctx = { enfants: [enfant(1, { allergies }), enfant(2)] };
    const admises = catalogue.filter((a) => filtreAllergies(a, ctx));
    const fautives = admises.filter((a) => allergenes.some((allergene) => TRAHI[allergene].test(textes(a)))).map((a) => a.id);
    expect(fautives).toEqual([]);
    // Still a plan to make: an allergy keeps out what names it, not the catalogue.
    expect(admises.length).toBeGreaterThan(catalogue.length / 2);
  });

  it('the strawberry, the citrus and the apple activities are there for a child without allergies', () => {
    for (const allergene of ['fraise', 'agrumes', 'pomme'] as const) {
      expect(FRANCAIS.some((a) => TRAHI[allergene].test(textes(a))), allergene).toBe(true);
      expect(ALLEMAND.some((a) => TRAHI[allergene].test(textes(a))), allergene).toBe(true);
    }
  });
});

describe('German words that only look alike stay apart', () => {
  it.each<[string, string, boolean]>([
    ['Gluten', 'Küchenrolle und Küchentücher bereitlegen', true],
    ['Gluten', 'in der Küche spielen', true],
    ['Gluten', 'einen Kuchen backen', false],
    ['Gluten', 'Pfannkuchen aus Papier', false],
    ['Krabben', 'durch den Tunnel krabbeln', true],
    ['Krabben', 'die krabbelnden Kinder', true],
    ['Krabben', 'Krabben im Sand suchen', false],
    ['Krabben', 'Nordseekrabben', false],
    ['Nüsse', 'Nussknacker aus Holz', false],
  ])('allergies "%s", activity "%s": kept %s', (allergies, texte, garde) => {
    expect(filtreAllergies(activite('A', { deroule: texte }), { enfants: [enfant(1, { allergies })] })).toBe(garde);
  });

  it('the crawling activities of the German catalogue stay for a child allergic to crabs, the kitchen ones for gluten', () => {
    const crabes = { enfants: [enfant(1, { allergies: 'Krabbenallergie' })] };
    const gluten = { enfants: [enfant(1, { allergies: 'Glutenunverträglichkeit' })] };
    const rampent = ALLEMAND.filter((a) => /krabbel/i.test([a.deroule, a.conseils_securite].join(' ')));
    const cuisine = ALLEMAND.filter((a) => /küche/i.test([a.materiel_texte, a.variations].join(' ')) && !TRAHI.gluten.test(textes(a)));
    expect(rampent.length).toBeGreaterThan(0);
    expect(cuisine.length).toBeGreaterThan(0);
    expect(rampent.filter((a) => !filtreAllergies(a, crabes)).map((a) => a.id)).toEqual([]);
    expect(cuisine.filter((a) => !filtreAllergies(a, gluten)).map((a) => a.id)).toEqual([]);
  });
});

describe('a month of plans for a child allergic to strawberries', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 4, 1, 9));
  });
  afterAll(() => vi.useRealTimers());

  const plages: Plage[] = plagesParDefaut();

  it.each(['fr', 'de'] as const)('catalogue in %s: the strawberry activities are never placed', (langue) => {
    const catalogue = langue === 'de' ? ALLEMAND : FRANCAIS;
    const enfants: EnfantPlanning[] = [enfant(1, { date_naissance: '2023-06-10', allergies: 'fraises' }), enfant(2, { date_naissance: '2022-11-02' })];
    const materielDispo = catalogue.map((a, i) => materiel(i + 1, a.materiel_texte));
    const ids = [new Date(2026, 4, 4, 8), new Date(2026, 5, 1, 8)].flatMap((debut) =>
      genererPlanning({ nombreJours: 30, dateDebut: debut, enfantsPresents: enfants }, { catalogue, profilPlages: plages, materielDispo, mappingMateriel: new Map(), rng: suite(0.5) })
        .joursPlanifies.flatMap((j) => j.plages.flatMap((p) => (p.activite ? [p.activite.activiteId] : []))),
    );
    expect(ids.length).toBeGreaterThan(60);
    const parId = new Map(catalogue.map((a) => [a.id, a]));
    expect([...new Set(ids)].filter((id) => TRAHI.fraise.test(textes(parId.get(id)!)))).toEqual([]);
  });
});

describe("a run's allergy verdicts, worked out once for its children", () => {
  // Children with allergies of every kind, one without any, and subgroups as half days make them.
  const enfants = [
    enfant(1, { allergies: 'lait, blé' }),
    enfant(2, { allergies: 'Milchallergie und Nussallergie' }),
    enfant(3),
    enfant(4, { allergies: 'fraises' }),
    enfant(5, { allergies: "blanc d'oeuf" }),
  ];
  const GROUPES: Array<[string, EnfantPlanning[]]> = [
    ['the whole day', enfants],
    ['one child with an allergy', [enfants[0]]],
    ['the child without any', [enfants[2]]],
    ['a half-day group', [enfants[1], enfants[2], enfants[4]]],
  ];

  it.each(GROUPES)('%s: the same verdict as the filter of one slot, on both catalogues', (_nom, groupe) => {
    for (const catalogue of [FRANCAIS, ALLEMAND]) {
      const exclut = exclusionAllergiesDuRun(enfants);
      const parRun = catalogue.filter((a) => !exclut(a, groupe)).map((a) => a.id);
      expect(parRun).toEqual(catalogue.filter((a) => filtreAllergies(a, { enfants: groupe })).map((a) => a.id));
      if (groupe.some((e) => e.allergies)) expect(parRun.length).toBeLessThan(catalogue.length);
    }
  });
});
