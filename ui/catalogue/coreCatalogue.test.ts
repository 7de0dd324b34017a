import { describe, expect, it } from 'vitest';
import core from '../../data/catalogue/core.json';
import type { Activite } from './activite';

// Shape of one entry of the bundled core catalogue (whole-year activities:
// no season window, no seasonal theme, never personal).
type CoreEntry = Omit<Activite, 'est_personnel' | 'saison_debut' | 'saison_fin' | 'fete_id'>;

const catalogue = core as CoreEntry[];

const FIELD_ORDER = [
  'id', 'titre', 'theme_principal', 'themes_secondaires', 'age_min_mois', 'age_max_mois',
  'duree_min_min', 'duree_max_min', 'nb_enfants_min', 'nb_enfants_max', 'materiel_texte', 'lieu',
  'autonomie_am', 'energie_enfant', 'deroule', 'benefices', 'variations', 'conseils_securite',
  'saisonnalite',
];

const THEMES = [
  'motricite_globale', 'motricite_fine', 'langage', 'sensoriel', 'jeu_symbolique', 'creatif',
  'musical', 'logique', 'nature',
];

const TEXT_FIELDS = [
  'titre', 'materiel_texte', 'deroule', 'benefices', 'variations', 'conseils_securite', 'saisonnalite',
] as const;

function countBy(key: (a: CoreEntry) => string | number): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const a of catalogue) {
    const k = String(key(a));
    counts[k] = (counts[k] ?? 0) + 1;
  }
  return counts;
}

function steps(a: CoreEntry): string[] {
  return a.deroule.split('\n');
}

// Collects "ACTxxx: reason" for every entry failing a rule, so one failing
// assertion names all offenders at once.
function offenders(rule: (a: CoreEntry) => string | null): string[] {
  return catalogue.flatMap((a) => {
    const reason = rule(a);
    return reason === null ? [] : [`${a.id}: ${reason}`];
  });
}

function duplicates(values: string[]): string[] {
  const seen = new Set<string>();
  return values.filter((v) => (seen.has(v) ? true : (seen.add(v), false)));
}

describe('core catalogue file form', () => {
  it('lists ACT001 to ACT100 in id order with the record fields in record order', () => {
    const expectedIds = Array.from({ length: 100 }, (_, i) => `ACT${String(i + 1).padStart(3, '0')}`);
    expect(catalogue.map((a) => a.id)).toEqual(expectedIds);
    expect(offenders((a) => {
      const keys = Object.keys(a).join(',');
      return keys === FIELD_ORDER.join(',') ? null : `keys ${keys}`;
    })).toEqual([]);
  });

  it('holds the reference activity ACT001 exactly', () => {
    expect(catalogue[0]).toEqual({
      id: 'ACT001',
      titre: 'Parcours coussins',
      theme_principal: 'motricite_globale',
      themes_secondaires: [],
      age_min_mois: 12,
      age_max_mois: 48,
      duree_min_min: 10,
      duree_max_min: 20,
      nb_enfants_min: 1,
      nb_enfants_max: 4,
      materiel_texte: '5 à 8 coussins de tailles variées, tapis de sol',
      lieu: 'interieur',
      autonomie_am: 'moyenne',
      energie_enfant: 'dynamique',
      deroule: [
        '1. Disposer les coussins en ligne ou en cercle',
        '2. Montrer aux enfants comment passer dessus en marchant, sautant ou rampant',
        '3. Varier les hauteurs et les écartements',
        '4. Faire plusieurs passages pour ancrer le mouvement',
      ].join('\n'),
      benefices: "Développe l'équilibre, la coordination motrice globale et la confiance en soi.",
      variations: 'Yeux fermés (pour les plus grands), à quatre pattes, en arrière',
      conseils_securite: 'Surveiller les chutes, écarter les coussins glissants',
      saisonnalite: "Toute l'année",
    });
  });
});

describe('distribution of the built-in core catalogue', () => {
  const expectedCounts: [string, (a: CoreEntry) => string | number, Record<string, number>][] = [
    ['main theme', (a) => a.theme_principal, {
      motricite_fine: 14, motricite_globale: 13, langage: 13, sensoriel: 13, creatif: 13,
      jeu_symbolique: 11, musical: 9, logique: 8, nature: 6,
    }],
    ['number of secondary themes', (a) => a.themes_secondaires.length, { 0: 10, 1: 48, 2: 42 }],
    ['place', (a) => a.lieu, { interieur: 71, les_deux: 23, exterieur: 6 }],
    ['childminder guidance', (a) => a.autonomie_am, { faible: 53, forte: 28, moyenne: 19 }],
    ['children energy', (a) => a.energie_enfant, { calme: 75, moderee: 16, dynamique: 9 }],
    ['season text', (a) => a.saisonnalite, {
      "Toute l'année": 87, 'Printemps, Été, Automne': 6, 'Printemps, Été': 3,
      'Automne (thématique)': 1, 'Été (extérieur idéal)': 1, 'Été': 1, 'Automne': 1,
    }],
    ['safety advice present', (a) => (a.conseils_securite === '' ? 'empty' : 'given'), { given: 100 }],
  ];

  it.each(expectedCounts)('%s', (_name, key, expected) => {
    expect(countBy(key)).toEqual(expected);
  });

  // Each bound is the extreme actually reached, so a shifted band is caught too.
  const expectedRanges: [keyof CoreEntry, number, number][] = [
    ['age_min_mois', 6, 48],
    ['age_max_mois', 18, 60],
    ['duree_min_min', 2, 25],
    ['duree_max_min', 5, 40],
    ['nb_enfants_min', 1, 2],
    ['nb_enfants_max', 2, 6],
  ];

  it.each(expectedRanges)('%s spans %i to %i in whole numbers', (field, low, high) => {
    const values = catalogue.map((a) => a[field]);
    expect(values.every((v) => Number.isInteger(v))).toBe(true);
    expect(Math.min(...(values as number[]))).toBe(low);
    expect(Math.max(...(values as number[]))).toBe(high);
  });
});

describe('every core activity', () => {
  it('has ordered bounds, and ACT064 is for exactly two children', () => {
    expect(offenders((a) => (a.age_min_mois < a.age_max_mois ? null : 'age band'))).toEqual([]);
    expect(offenders((a) => (a.duree_min_min < a.duree_max_min ? null : 'duration'))).toEqual([]);
    expect(offenders((a) =>
      a.nb_enfants_min !== null && a.nb_enfants_max !== null && a.nb_enfants_min > a.nb_enfants_max
        ? 'group size' : null)).toEqual([]);
    const duo = catalogue.find((a) => a.id === 'ACT064');
    expect([duo?.nb_enfants_min, duo?.nb_enfants_max]).toEqual([2, 2]);
  });

  it('uses known themes, never repeating the main theme among the secondary ones', () => {
    expect(offenders((a) => {
      if (!THEMES.includes(a.theme_principal)) return `unknown main theme ${a.theme_principal}`;
      const sec = a.themes_secondaires;
      if (sec.length > 2) return 'more than two secondary themes';
      if (sec.some((t) => !THEMES.includes(t))) return `unknown secondary theme in ${sec.join(',')}`;
      if (sec.includes(a.theme_principal)) return 'main theme repeated';
      if (new Set(sec).size !== sec.length) return 'secondary theme repeated';
      return null;
    })).toEqual([]);
  });

  it('keeps titles short and gives 4 to 6 steps numbered from 1', () => {
    expect(offenders((a) => (a.titre.length <= 38 ? null : `title of ${a.titre.length} characters`))).toEqual([]);
    expect(offenders((a) => {
      const lines = steps(a);
      if (lines.length < 4 || lines.length > 6) return `${lines.length} steps`;
      const bad = lines.findIndex((line, i) => !new RegExp(`^${i + 1}\\. \\S`).test(line));
      return bad === -1 ? null : `step line ${bad + 1} misnumbered`;
    })).toEqual([]);
  });

  it('lists its material as comma or semicolon separated pieces without empty ones', () => {
    expect(offenders((a) => {
      if (a.materiel_texte === '') return null;
      const pieces = a.materiel_texte.split(/[,;]/).map((p) => p.trim());
      return pieces.every((p) => p !== '') ? null : 'empty material piece';
    })).toEqual([]);
  });

  it('sums up its benefits in one sentence', () => {
    expect(offenders((a) =>
      /^[^.!?]+[^ ]\.$/.test(a.benefices) ? null : `benefits not one sentence: ${a.benefices}`)).toEqual([]);
  });
});

describe('written content of the core catalogue', () => {
  it('contains no placeholder text and one apostrophe style', () => {
    expect(offenders((a) => {
      const text = TEXT_FIELDS.map((f) => a[f]).join('\n');
      if (/lorem|ipsum|todo|xxx/i.test(text)) return 'placeholder text';
      if (text.includes('\u2019')) return 'typographic apostrophe';
      return null;
    })).toEqual([]);
  });

  it('never reuses benefits, variations or safety advice across activities', () => {
    expect(duplicates(catalogue.map((a) => a.benefices))).toEqual([]);
    expect(duplicates(catalogue.map((a) => a.variations))).toEqual([]);
    expect(duplicates(catalogue.map((a) => a.conseils_securite).filter((c) => c !== ''))).toEqual([]);
    expect(offenders((a) => (a.benefices && a.variations ? null : 'missing benefits or variations'))).toEqual([]);
  });

  it('never repeats a step within one activity', () => {
    expect(offenders((a) => {
      const texts = steps(a).map((line) => line.replace(/^\d+\. /, ''));
      const dup = duplicates(texts);
      return dup.length === 0 ? null : `repeated step ${dup[0]}`;
    })).toEqual([]);
  });
});
