import { describe, expect, it } from 'vitest';
import seasonal from '../../data/catalogue/seasonal.json';
import type { Activite } from './activite';

// The seasonal catalogue is hand-written content: these checks guard its shape
// and its agreed distribution so that an edit cannot silently unbalance what
// the planning engine can pick from.

type SeasonalActivity = Omit<Activite, 'est_personnel' | 'saison_debut' | 'saison_fin' | 'fete_id'> & {
  saison_debut: string;
  saison_fin: string;
  fete_id: string;
};

const activities = seasonal as SeasonalActivity[];

const FIELD_ORDER = [
  'id', 'titre', 'theme_principal', 'themes_secondaires',
  'age_min_mois', 'age_max_mois', 'duree_min_min', 'duree_max_min',
  'nb_enfants_min', 'nb_enfants_max', 'materiel_texte', 'lieu',
  'autonomie_am', 'energie_enfant', 'deroule', 'benefices', 'variations',
  'conseils_securite', 'saisonnalite', 'saison_debut', 'saison_fin', 'fete_id',
];

const THEMES = [
  'motricite_globale', 'motricite_fine', 'langage', 'sensoriel', 'jeu_symbolique',
  'creatif', 'musical', 'logique', 'nature',
];

function tally(values: (string | number)[]): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const v of values) counts[String(v)] = (counts[String(v)] ?? 0) + 1;
  return counts;
}

function stepsOf(a: SeasonalActivity): string[] {
  return a.deroule.split('\n');
}

describe('seasonal catalogue: shape', () => {
  it('lists ACTS01 to ACTS50 in order, each with the fields in record order', () => {
    expect(activities.map((a) => a.id)).toEqual(
      Array.from({ length: 50 }, (_, i) => `ACTS${String(i + 1).padStart(2, '0')}`),
    );
    for (const a of activities) expect(Object.keys(a), a.id).toEqual(FIELD_ORDER);
  });

  it('keeps titles short enough for cards and distinct', () => {
    for (const a of activities) {
      expect(a.titre.trim().length, a.id).toBeGreaterThan(0);
      expect(a.titre.length, a.titre).toBeLessThanOrEqual(38);
    }
    expect(new Set(activities.map((a) => a.titre)).size).toBe(activities.length);
  });

  it('numbers the steps 1..n with 4 to 6 distinct steps', () => {
    for (const a of activities) {
      const steps = stepsOf(a);
      expect(steps.length, a.id).toBeGreaterThanOrEqual(4);
      expect(steps.length, a.id).toBeLessThanOrEqual(6);
      steps.forEach((line, i) => expect(line, a.id).toMatch(new RegExp(`^${i + 1}\\. \\S`)));
      const texts = steps.map((line) => line.replace(/^\d+\. /, '').trim().toLowerCase());
      expect(new Set(texts).size, a.id).toBe(texts.length);
    }
  });

  it('uses only known theme ids, with one or two secondary themes distinct from the main one', () => {
    for (const a of activities) {
      expect(THEMES, a.id).toContain(a.theme_principal);
      expect(a.themes_secondaires.length, a.id).toBeGreaterThanOrEqual(1);
      expect(a.themes_secondaires.length, a.id).toBeLessThanOrEqual(2);
      for (const t of a.themes_secondaires) expect(THEMES, a.id).toContain(t);
      expect(a.themes_secondaires, a.id).not.toContain(a.theme_principal);
      expect(new Set(a.themes_secondaires).size, a.id).toBe(a.themes_secondaires.length);
    }
  });

  it('fills every text an educator reads, with a one-sentence benefit', () => {
    for (const a of activities) {
      for (const field of ['materiel_texte', 'benefices', 'variations', 'saisonnalite'] as const) {
        expect(a[field].trim().length, `${a.id} ${field}`).toBeGreaterThan(0);
      }
      expect(a.benefices, a.id).toMatch(/^[A-ZÀ-Ý][^.!?]*\.$/);
    }
  });
});

describe('distribution of the built-in seasonal catalogue', () => {
  const expectedCounts: [string, (a: SeasonalActivity) => string | number, Record<string, number>][] = [
    ['main theme', (a) => a.theme_principal, {
      sensoriel: 14, creatif: 9, jeu_symbolique: 7, motricite_fine: 5, langage: 4,
      musical: 4, nature: 3, logique: 2, motricite_globale: 2,
    }],
    ['number of secondary themes', (a) => a.themes_secondaires.length, { 1: 7, 2: 43 }],
    ['lieu', (a) => a.lieu, { interieur: 38, les_deux: 7, exterieur: 5 }],
    ['autonomie_am', (a) => a.autonomie_am, { faible: 25, moyenne: 22, forte: 3 }],
    ['energie_enfant', (a) => a.energie_enfant, { calme: 35, moderee: 11, dynamique: 4 }],
    ['saisonnalite', (a) => a.saisonnalite, {
      Hiver: 17, Automne: 14, Printemps: 11, 'Rentrée': 4, 'Été': 4,
    }],
    ['empty safety advice', (a) => (a.conseils_securite === '' ? 'empty' : 'filled'), { filled: 50 }],
  ];

  it.each(expectedCounts)('%s', (_label, key, expected) => {
    expect(tally(activities.map(key))).toEqual(expected);
  });

  // [field, lowest value, highest value]: both bounds are reached by some activity.
  const expectedRanges: [keyof SeasonalActivity, number, number][] = [
    ['age_min_mois', 6, 36],
    ['age_max_mois', 30, 48],
    ['duree_min_min', 5, 20],
    ['duree_max_min', 10, 30],
    ['nb_enfants_min', 1, 2],
    ['nb_enfants_max', 2, 5],
  ];

  it.each(expectedRanges)('%s spans %i to %i', (field, low, high) => {
    const values = activities.map((a) => a[field]);
    for (const v of values) expect(Number.isInteger(v), String(field)).toBe(true);
    const numbers = values as number[];
    expect(Math.min(...numbers)).toBe(low);
    expect(Math.max(...numbers)).toBe(high);
  });

  it('keeps every minimum below its maximum (group sizes may be equal)', () => {
    for (const a of activities) {
      expect(a.age_min_mois, a.id).toBeLessThan(a.age_max_mois);
      expect(a.duree_min_min, a.id).toBeLessThan(a.duree_max_min);
      expect(a.nb_enfants_min!, a.id).toBeLessThanOrEqual(a.nb_enfants_max!);
    }
  });
});

describe('seasonal windows', () => {
  // [fete_id, first id, last id, saison_debut, saison_fin, saisonnalite]
  const windows: [string, number, number, string, string, string][] = [
    ['retrouvailles', 1, 4, '09-01', '09-20', 'Rentrée'],
    ['feuilles_marrons', 5, 8, '09-21', '10-25', 'Automne'],
    ['semaine_du_gout', 9, 11, '10-08', '10-22', 'Automne'],
    ['citrouilles', 12, 15, '10-25', '10-31', 'Automne'],
    ['lanternes', 16, 18, '11-05', '11-15', 'Automne'],
    ['avent', 19, 22, '12-01', '12-25', 'Hiver'],
    ['couronnes_galette', 23, 25, '01-02', '01-15', 'Hiver'],
    ['neige_glacons', 26, 29, '01-15', '02-15', 'Hiver'],
    ['jour_des_crepes', 30, 32, '02-01', '03-10', 'Hiver'],
    ['carnaval', 33, 35, '02-01', '03-10', 'Hiver'],
    ['semis_pousses', 36, 39, '03-20', '04-30', 'Printemps'],
    ['oeufs_lapins', 40, 43, '03-20', '04-26', 'Printemps'],
    ['merci_ceux_qui_nous_aiment', 44, 46, '03-01', '06-25', 'Printemps'],
    ['eau_sable_pieds_nus', 47, 50, '06-15', '07-31', 'Été'],
  ];

  it('covers all fifty activities exactly once', () => {
    expect(windows.reduce((n, [, first, last]) => n + last - first + 1, 0)).toBe(activities.length);
  });

  it.each(windows)('%s', (feteId, first, last, debut, fin, saison) => {
    const members = activities.slice(first - 1, last);
    expect(activities.filter((a) => a.fete_id === feteId)).toEqual(members);
    for (const a of members) {
      expect([a.saison_debut, a.saison_fin, a.saisonnalite], a.id).toEqual([debut, fin, saison]);
    }
  });
});

describe('the carnival parade', () => {
  it('is published word for word', () => {
    expect(activities.find((a) => a.id === 'ACTS33')).toEqual({
      id: 'ACTS33',
      titre: 'La parade du carnaval',
      theme_principal: 'musical',
      themes_secondaires: ['motricite_globale', 'jeu_symbolique'],
      age_min_mois: 12,
      age_max_mois: 36,
      duree_min_min: 10,
      duree_max_min: 20,
      nb_enfants_min: 2,
      nb_enfants_max: 5,
      materiel_texte:
        "Petites percussions d'une seule pièce (tambourin, maracas, claves), foulards de couleur, une musique entraînante",
      lieu: 'les_deux',
      autonomie_am: 'faible',
      energie_enfant: 'dynamique',
      deroule: [
        '1. Dégager le couloir ou la pièce, distribuer un instrument et un foulard',
        "2. Lancer la musique et ouvrir la marche, l'adulte devant",
        "3. Faire le tour de la maison en jouant fort, puis s'arrêter net au silence",
        "4. Repartir, changer d'instrument, faire un tour dans l'autre sens",
        '5. Finir assis, instruments posés, pour redescendre en douceur',
      ].join('\n'),
      benefices: "Décharge motrice joyeuse, rythme et arrêt sur signal, sentiment d'appartenance au groupe.",
      variations: 'Parade dans le jardin ; marcher comme un géant puis comme une souris',
      conseils_securite:
        "Sol entièrement dégagé avant de partir. Instruments d'une seule pièce, vérifiés (pas de grelot ni de petite pièce détachable). Foulards jamais autour du cou. Ne pas jouer près de l'oreille d'un autre enfant, garder un volume raisonnable.",
      saisonnalite: 'Hiver',
      saison_debut: '02-01',
      saison_fin: '03-10',
      fete_id: 'carnaval',
    });
  });
});

describe('no filler text', () => {
  it('contains no placeholder words', () => {
    const text = JSON.stringify(activities).toLowerCase();
    for (const word of ['lorem', 'ipsum', 'todo', 'xxx', 'à compléter']) {
      expect(text).not.toContain(word);
    }
  });

  it('uses the straight apostrophe only', () => {
    expect(JSON.stringify(activities)).not.toMatch(/[\u2018\u2019]/);
  });

  it.each(['benefices', 'variations', 'conseils_securite'] as const)(
    'never repeats a non-empty %s across activities',
    (field) => {
      const texts = activities.map((a) => a[field].trim()).filter((t) => t !== '');
      const repeated = texts.filter((t, i) => texts.indexOf(t) !== i);
      expect(repeated).toEqual([]);
    },
  );
});
