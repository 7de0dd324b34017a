// The daily report dialog's form: its state, the choice lists, the conversions from and to the
// stored record, and the day's activities the report lists.
import { LANGUAGES, dictionaries, translate } from '../app/i18n';
import type { PlagePlanifiee } from '../planning';
import type { Appetit, CompteRenduJour, CompteRenduJourInput, Selles } from './compteRenduJour';
import type { ActiviteCompteRendu, Ressenti } from './compteRenduContenu';

export interface CompteRenduFormState {
  inclureActivites: boolean;
  arrivee: string;
  depart: string;
  repasAppetit: Appetit | null;
  gouterAppetit: Appetit | null;
  repasNote: string;
  gouterNote: string;
  biberons: string;
  sieste: string;
  change: string;
  selles: Selles | null;
  humeur: string;
  temperature: string;
  sante: string;
  motLibre: string;
  affaires: string;
}

export const COMPTE_RENDU_VIDE: CompteRenduFormState = {
  inclureActivites: true,
  arrivee: '',
  depart: '',
  repasAppetit: null,
  gouterAppetit: null,
  repasNote: '',
  gouterNote: '',
  biberons: '',
  sieste: '',
  change: '',
  selles: null,
  humeur: '',
  temperature: '',
  sante: '',
  motLibre: '',
  affaires: '',
};

type TextField = {
  [K in keyof CompteRenduFormState]: CompteRenduFormState[K] extends string ? K : never;
}[keyof CompteRenduFormState];

const TEXT_FIELDS: readonly TextField[] = [
  'arrivee',
  'depart',
  'repasNote',
  'gouterNote',
  'biberons',
  'sieste',
  'change',
  'humeur',
  'temperature',
  'sante',
  'motLibre',
  'affaires',
];

export const APPETITS_CRJ: ReadonlyArray<{ value: Appetit; key: string }> = [
  { value: 'bien', key: 'aujourdhui.crj.appetit.bien' },
  { value: 'moyen', key: 'aujourdhui.crj.appetit.moyen' },
  { value: 'peu', key: 'aujourdhui.crj.appetit.peu' },
];

/** The moods; a mood is stored as its label in the language of the moment. */
export const HUMEURS_CRJ: readonly string[] = [
  'aujourdhui.crj.humeur.pleine_forme',
  'aujourdhui.crj.humeur.bonne_humeur',
  'aujourdhui.crj.humeur.calme',
  'aujourdhui.crj.humeur.peu_fatigue',
  'aujourdhui.crj.humeur.grognon',
  'aujourdhui.crj.humeur.patraque',
];

/**
 * A stored mood in the interface language: a mood is kept as the label she picked, so one picked in
 * another language is found by its label in any dictionary and named again; a mood of unknown
 * wording stays as written.
 */
export function humeurDansLaLangue(humeur: string, t: (key: string) => string = translate): string {
  const key = HUMEURS_CRJ.find((k) => LANGUAGES.some((lang) => dictionaries[lang]?.[k] === humeur));
  return key ? t(key) : humeur;
}

export const SELLES_CRJ: ReadonlyArray<{ value: Selles; key: string }> = [
  { value: 'oui', key: 'aujourdhui.crj.oui' },
  { value: 'non', key: 'aujourdhui.crj.non' },
];

export function formFromCompteRendu(saved: CompteRenduJour | null): CompteRenduFormState {
  if (!saved) return COMPTE_RENDU_VIDE;
  const form: CompteRenduFormState = {
    ...COMPTE_RENDU_VIDE,
    inclureActivites: saved.inclureActivites,
    repasAppetit: saved.repasAppetit,
    gouterAppetit: saved.gouterAppetit,
    selles: saved.selles,
  };
  for (const field of TEXT_FIELDS) form[field] = saved[field] ?? '';
  form.humeur = humeurDansLaLangue(form.humeur);
  return form;
}

/** The form as the repository takes it: empty texts as null, the rest as typed (it trims). */
export function inputFromForm(
  form: CompteRenduFormState,
  enfantId: number,
  date: string,
): CompteRenduJourInput {
  const input = {
    enfantId,
    date,
    inclureActivites: form.inclureActivites,
    repasAppetit: form.repasAppetit,
    gouterAppetit: form.gouterAppetit,
    selles: form.selles,
  } as CompteRenduJourInput;
  for (const field of TEXT_FIELDS) input[field] = form[field] === '' ? null : form[field];
  return input;
}

export interface NotationDuJour {
  value: Ressenti | string;
  note: string | null;
}

/** The day's ratings keyed "slot id:child id", as a map or a plain record. */
export type NotationsParPlageEnfant = ReadonlyMap<string, NotationDuJour> | Readonly<Record<string, NotationDuJour>>;

function notationOf(ratings: NotationsParPlageEnfant, key: string): NotationDuJour | undefined {
  return ratings instanceof Map ? ratings.get(key) : (ratings as Record<string, NotationDuJour>)[key];
}

const RESSENTIS = new Set<string>(['LOVED', 'OK', 'PASSED']);

/** The child's activities of the day, in slot order, each with the child's rating of it. */
export function activitesCompteRendu(
  plages: readonly PlagePlanifiee[],
  enfantId: number,
  ratings: NotationsParPlageEnfant,
): ActiviteCompteRendu[] {
  return plages
    .filter((p) => p.activite?.enfantsConcernes.includes(enfantId))
    .map((p) => {
      const rating = notationOf(ratings, `${p.plageHoraireId}:${enfantId}`);
      return {
        titre: p.activite!.titre,
        ressenti: rating && RESSENTIS.has(rating.value) ? (rating.value as Ressenti) : null,
        note: rating?.note ?? null,
      };
    });
}
