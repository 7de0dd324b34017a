// Plans recorded from the planner as it was before it prepared its work per run: the same
// request, clock and random source must give the same plan to the last detail, whatever the
// planner does to be quicker. Each case names the activities of each day, slot by slot ("-" for a
// slot without one), with the children kept apart, and a fingerprint of the whole result.
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { Activite } from '../catalogue';
import type { Plage } from '../day';
import type { Materiel } from '../material';
import { catalogueIntegre, enfant, materiel, plagesParDefaut } from '../test/planningFixtures';
import { toIsoDate } from '../app/dates';
import { genererPlanning } from './generateur';
import type { EnfantPlanning, ResultatPlanning } from './records';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 2, 1, 9));
});
afterEach(() => vi.useRealTimers());

const CATALOGUE: Activite[] = catalogueIntegre();
const BIBLIOTHEQUE = ['feuilles', 'cartons', 'peinture', 'pinceaux', 'ballon', 'coussins', 'gommettes', 'pâte à modeler', 'livres', 'tambourin', 'seau', 'pelles', 'foulards', 'cerceaux'].map((nom, i) =>
  materiel(i + 1, nom),
);
const PLAGES: Plage[] = plagesParDefaut();
const SEMAINE = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'];

/** A child of `mois` months on the run's day, present Monday to Friday. */
const age = (id: number, prenom: string, mois: number, champs: Partial<EnfantPlanning> = {}) =>
  enfant(id, { prenom, date_naissance: toIsoDate(new Date(2026, 2 - mois, 1)), jours_presence: SEMAINE, ...champs });

/** A seeded random source (a small linear congruential generator). */
function graine(valeur: number): () => number {
  let etat = valeur;
  return () => {
    etat = (etat * 1103515245 + 12345) % 2147483648;
    return etat / 2147483648;
  };
}

/** Each day as "date: slot slot …", a slot as its activity id and the children kept apart ("id/age,groupe…"). */
function resume(resultat: ResultatPlanning): string[] {
  return resultat.joursPlanifies.map((jour) => {
    const plages = jour.plages
      .filter((p) => p.type.startsWith('activite'))
      .map((p) => (p.activite ? [p.activite.activiteId, ...(p.activite.enfantsAPart ?? []).map((e) => `${e.id}${e.raison[0]}`)].join('/') : '-'));
    return `${jour.date}: ${plages.join(' ')}`;
  });
}

const empreinte = (resultat: ResultatPlanning) => createHash('sha256').update(JSON.stringify(resultat)).digest('hex').slice(0, 16);

const CAS: Array<[string, EnfantPlanning[], Materiel[], number, { jours: string[]; alertes: string[]; empreinte: string }]> = [
  [
    'a baby with toddlers',
    [age(1, 'Noah', 4), age(2, 'Lina', 18), age(3, 'Léo', 26)],
    BIBLIOTHEQUE,
    7,
    {
      jours: [
        '2026-03-02: ACT022/1a ACT002/1a ACTS31/1a',
        '2026-03-03: ACT049/1a ACT054/1a ACT017/1a',
        '2026-03-04: ACT046/1a ACT083/1a/2a ACT041/1a',
        '2026-03-05: ACT019/1a ACT005/1a ACT029/1a',
        '2026-03-06: ACT018/1a/2a ACT051/1a ACT050/1a/2a',
        '2026-03-07: - - -',
        '2026-03-08: - - -',
        '2026-03-09: ACT070/1a ACT095/1a/2a ACT034/1a',
        '2026-03-10: ACT001/1a ACT044/1a ACTS46/1a',
        '2026-03-11: ACT011/1a ACT083/1a/2a ACT025/1a',
        '2026-03-12: ACT052/1a/2a ACT054/1a ACT079/1a',
        '2026-03-13: ACT087/1a/2a ACT006/1a/2a ACT017/1a',
      ],
      alertes: ['motricite_libre'],
      empreinte: 'c7140c99fb51503d',
    },
  ],
  [
    'five children from 6 months to 5 years',
    [age(1, 'Noah', 6), age(2, 'Lina', 15), age(3, 'Léo', 24), age(4, 'Jade', 36), age(5, 'Tom', 60)],
    BIBLIOTHEQUE,
    11,
    {
      jours: [
        '2026-03-02: ACT022 ACT046/5g ACT050/1a/2a',
        '2026-03-03: ACT002/1a ACT079/1a/2a ACT095/1a/2a',
        '2026-03-04: ACT017/1a ACT018/1a/2a ACT083/1a/2a',
        '2026-03-05: ACT049/1a ACT051/1a ACT044/1a',
        '2026-03-06: ACT005/1a ACT097/1a/2a ACT061/1a/2a',
        '2026-03-07: - - -',
        '2026-03-08: - - -',
        '2026-03-09: ACT070/1a ACT059/1a/2a/3a ACT082/1a/2a/3a',
        '2026-03-10: ACTS31/1a/2a ACT043/1a/2a ACT029/1a/2a',
        '2026-03-11: ACT054/1a/2a ACT011/1a/2a ACT006/1a/2a',
        '2026-03-12: ACT023/1a/2a/3a ACT052/1a/2a ACT081/1a/2a/3a',
        '2026-03-13: ACT041/1a ACT059/1a/2a/3a ACT067/1a/2a',
      ],
      alertes: [],
      empreinte: '46f1a7d0d457b53b',
    },
  ],
  [
    'allergies written in German',
    [age(1, 'Lena', 30, { allergies: 'Kuhmilchallergie, Haselnüsse' }), age(2, 'Jonas', 44), age(3, 'Mia', 52, { allergies: 'Zöliakie' })],
    BIBLIOTHEQUE,
    3,
    {
      jours: [
        '2026-03-02: ACT050 ACT002 ACT082',
        '2026-03-03: ACT024 ACT018 ACT095',
        '2026-03-04: ACT029 ACT043 ACT059/1a',
        '2026-03-05: ACT053 ACT040 ACT064/3g',
        '2026-03-06: ACT097 ACT067 ACT025',
        '2026-03-07: - - -',
        '2026-03-08: - - -',
        '2026-03-09: ACT046 ACT057 ACT081',
        '2026-03-10: ACT023 ACT049 ACT006',
        '2026-03-11: ACT087 ACT059/1a ACT018',
        '2026-03-12: ACT029 ACT083 ACT052',
        '2026-03-13: ACT054 ACT001 ACT024',
      ],
      alertes: [],
      empreinte: '8b85daee5f91dbd3',
    },
  ],
  [
    'an empty library',
    [age(1, 'Léo', 30), age(2, 'Jade', 40)],
    [],
    5,
    {
      jours: [
        '2026-03-02: ACT053 ACT057 ACT022',
        '2026-03-03: ACT052 ACT024 ACT097',
        '2026-03-04: ACT070 ACT052 ACT097',
        '2026-03-05: ACT073/1a ACT053 ACT024',
        '2026-03-06: ACT022 ACT057 ACT073/1a',
        '2026-03-07: - - -',
        '2026-03-08: - - -',
        '2026-03-09: ACT097 ACT052 ACT053',
        '2026-03-10: ACT070 ACT073/1a ACT024',
        '2026-03-11: ACT057 ACT052 ACT022',
        '2026-03-12: ACT053 ACT070 ACT097',
        '2026-03-13: ACT057 ACT022 ACT024',
      ],
      alertes: ['aucun_materiel', 'aucune_motricite_globale'],
      empreinte: '09f55b5a7e2ef8f2',
    },
  ],
];

it.each(CAS)('%s: the recorded plan', (_nom, enfants, materielDispo, seed, attendu) => {
  const resultat = genererPlanning(
    { nombreJours: 12, dateDebut: new Date(2026, 2, 2, 8), enfantsPresents: enfants },
    { catalogue: CATALOGUE, profilPlages: PLAGES, materielDispo, mappingMateriel: new Map(), rng: graine(seed) },
  );
  expect({ jours: resume(resultat), alertes: resultat.alertes.map((a) => a.code), empreinte: empreinte(resultat) }).toEqual(attendu);
});
