// The year's seasonal themes and special days. Table order matters: it breaks ties between
// windows of equal length and between special days falling on the same date.
import type { RegleDate } from './regles';

export type LangueSaison = 'fr' | 'en' | 'es' | 'de';
/** "socle": every language; otherwise the one language it belongs to. */
export type Portee = 'socle' | LangueSaison;

export interface PaletteSaison {
  /** "#RRGGBB" colours; the first is the accent, the others only describe the palette. */
  couleurs: readonly string[];
  /** Preferred tone of text on the accent. */
  texte: 'clair' | 'sombre';
}

export interface FenetreSaison {
  debut: RegleDate;
  fin: RegleDate;
  /** Replaces the theme's scope for this window. */
  portee?: Portee;
}

export interface ThemeSaison {
  id: string;
  portee: Portee;
  actifParDefaut: boolean;
  fenetres: readonly FenetreSaison[];
  /** "defaut" always present; a language code for a palette of its own. */
  palettes: Readonly<Record<string, PaletteSaison>> & { defaut: PaletteSaison };
}

export interface ClinOeil {
  id: string;
  portee: Portee;
  actifParDefaut: boolean;
  date: RegleDate;
  palette?: PaletteSaison;
}

/** A landmark of a year: one window of a theme, or a special day (start equals end). */
export interface Repere {
  id: string;
  nature: 'theme' | 'clin_oeil';
  debut: Date;
  fin: Date;
}

const fixe = (mois: number, jour: number): RegleDate => ({ type: 'fixe', mois, jour });
const nieme = (mois: number, jourSemaine: number, rang: number): RegleDate => ({
  type: 'nieme_jour',
  mois,
  jourSemaine,
  rang,
});
const paques = (decalage: number): RegleDate => ({ type: 'paques', decalage });
const careme = (rang: number): RegleDate => ({ type: 'careme_dimanche', rang });
const table = (dates: Record<string, string>, mois: number, jour: number): RegleDate => ({
  type: 'table',
  dates,
  repli: { mois, jour },
});

const DIMANCHE = 0;
const LUNDI = 1;
const JEUDI = 4;
const VENDREDI = 5;
const DERNIER = -1;

const du = (debut: RegleDate, fin: RegleDate): FenetreSaison => ({ debut, fin });
const leJour = (date: RegleDate, portee?: Portee): FenetreSaison => ({ debut: date, fin: date, ...(portee && { portee }) });
const palette = (texte: PaletteSaison['texte'], ...couleurs: string[]): PaletteSaison => ({ couleurs, texte });

function theme(
  id: string,
  portee: Portee,
  fenetres: FenetreSaison[],
  defaut: PaletteSaison,
  autres: Record<string, PaletteSaison> = {},
): ThemeSaison {
  return { id, portee, actifParDefaut: true, fenetres, palettes: { defaut, ...autres } };
}

export const THEMES_SAISON: readonly ThemeSaison[] = [
  theme('retrouvailles', 'socle', [du(fixe(9, 1), fixe(9, 20))], palette('clair', '#5E9463', '#E8C79A', '#C98A5E')),
  theme('feuilles_marrons', 'socle', [du(fixe(9, 21), fixe(10, 25))], palette('clair', '#B9622C', '#D9A441', '#6B4A2F')),
  theme(
    'semaine_du_gout',
    'fr',
    [du(nieme(10, VENDREDI, 2), nieme(10, VENDREDI, 3))],
    palette('clair', '#C2571C', '#E9A13B', '#EFD3A0'),
  ),
  theme('citrouilles', 'socle', [du(fixe(10, 25), fixe(10, 31))], palette('clair', '#E07B39', '#6B4E8C', '#3B3242')),
  theme('lanternes', 'socle', [du(fixe(11, 5), fixe(11, 15))], palette('clair', '#1F3A5F', '#F5C242', '#3E5F86')),
  theme('avent', 'socle', [du(fixe(12, 1), fixe(12, 25))], palette('clair', '#2F5D50', '#C0392B', '#D4AF37')),
  theme('couronnes_galette', 'socle', [du(fixe(1, 2), fixe(1, 15))], palette('clair', '#C9A227', '#2E5C8A', '#EBD79C')),
  theme('neige_glacons', 'socle', [du(fixe(1, 15), fixe(2, 15))], palette('clair', '#5F92BE', '#C7DCEA', '#93A9BC')),
  theme(
    'jour_des_crepes',
    'socle',
    [leJour(fixe(2, 2)), leJour(paques(-47), 'en')],
    palette('clair', '#E3A857', '#EFD9B4', '#8A5A2B'),
  ),
  theme('carnaval', 'socle', [du(paques(-52), paques(-47))], palette('clair', '#E8467C', '#21A0A0', '#F5B700'), {
    en: palette('clair', '#6B2D8B', '#00873E', '#F0B323'),
  }),
  theme('semis_pousses', 'socle', [du(fixe(3, 20), fixe(4, 30))], palette('clair', '#6BA46F', '#E9A6C0', '#DFD25C')),
  theme('oeufs_lapins', 'socle', [du(paques(-6), paques(1))], palette('clair', '#8FCCB2', '#F0B6C4', '#EAD778')),
  theme(
    'merci_ceux_qui_nous_aiment',
    'socle',
    [
      leJour(nieme(5, DIMANCHE, 1), 'es'),
      leJour(nieme(5, DIMANCHE, 2), 'de'),
      leJour(nieme(5, DIMANCHE, DERNIER), 'fr'),
      leJour(careme(4), 'en'),
      leJour(nieme(6, DIMANCHE, 3), 'fr'),
      leJour(nieme(6, DIMANCHE, 3), 'en'),
      leJour(paques(39), 'de'),
      leJour(fixe(3, 19), 'es'),
      leJour(nieme(3, DIMANCHE, 1), 'fr'),
      leJour(nieme(10, DIMANCHE, 1), 'fr'),
    ],
    palette('clair', '#D98BA0', '#5B7C99', '#EAD3D9'),
  ),
  theme('eau_sable_pieds_nus', 'socle', [du(fixe(6, 15), fixe(7, 31))], palette('clair', '#2E9BC4', '#F2C94C', '#E0C79A')),
];

const clin = (id: string, portee: Portee, actifParDefaut: boolean, date: RegleDate, pal?: PaletteSaison): ClinOeil => ({
  id,
  portee,
  actifParDefaut,
  date,
  ...(pal && { palette: pal }),
});

// Dates that follow no simple rule (lunar calendars, astronomical seasons), listed per year.
// A year missing from a table falls back to a usual date until the table is extended.
export const CLINS_OEIL: readonly ClinOeil[] = [
  clin('journee_du_sourire', 'socle', true, nieme(10, VENDREDI, 1), palette('clair', '#FFD93D', '#F2A93B')),
  clin('journee_des_animaux', 'socle', false, fixe(10, 4)),
  clin('journee_gentillesse', 'socle', true, fixe(11, 13)),
  clin('bonhomme_de_neige', 'socle', false, fixe(1, 18), palette('sombre', '#FFFFFF', '#A9CBE3', '#6E9CC4')),
  clin('journee_des_calins', 'socle', true, fixe(1, 21), palette('clair', '#E8804A', '#F2A88C')),
  clin('saint_valentin_amitie', 'socle', false, fixe(2, 14), palette('clair', '#D6455D', '#F2A0B0')),
  clin('saint_patrick', 'en', false, fixe(3, 17), palette('clair', '#0E7A4C', '#FFFFFF', '#FF883E')),
  clin(
    'holi',
    'socle',
    false,
    table({ 2026: '03-04', 2027: '03-22', 2028: '03-11', 2029: '03-01', 2030: '03-20' }, 3, 10),
    palette('clair', '#E8467C', '#F5B700', '#21A0A0'),
  ),
  clin('poisson_avril', 'socle', false, fixe(4, 1)),
  clin('journee_des_abeilles', 'socle', false, fixe(5, 20), palette('clair', '#E8A317', '#C98A00')),
  clin('journee_des_oceans', 'socle', false, fixe(6, 8), palette('clair', '#0B6E99', '#3FA9D6')),
  clin('journee_du_chat', 'socle', false, fixe(8, 8)),
  clin('droits_enfant', 'socle', false, fixe(11, 20), palette('clair', '#1CABE2', '#4EC3EE')),
  clin('dia_de_la_paz', 'es', false, fixe(1, 30), palette('sombre', '#EDF3F8', '#C9DCEA', '#FFFFFF')),
  clin(
    'nouvel_an_chinois',
    'socle',
    false,
    table({ 2026: '02-17', 2027: '02-06', 2028: '01-26', 2029: '02-13', 2030: '02-03' }, 2, 5),
    palette('clair', '#D8232A', '#E8B923'),
  ),
  clin(
    'premier_jour_automne',
    'socle',
    false,
    table({ 2026: '09-23', 2027: '09-23', 2028: '09-22', 2029: '09-22', 2030: '09-23' }, 9, 22),
  ),
  clin('erntedankfest', 'de', false, nieme(10, DIMANCHE, 1)),
  clin('thanksgiving_canadien', 'en', false, nieme(10, LUNDI, 2)),
  clin('la_castanyada', 'es', false, fixe(10, 31)),
  clin('bonfire_night', 'en', false, fixe(11, 5)),
  clin('thanksgiving_americain', 'en', false, nieme(11, JEUDI, 4)),
  clin('nikolaus', 'de', false, fixe(12, 6)),
  clin('saint_nicolas', 'fr', false, fixe(12, 6)),
  clin('sainte_lucie', 'de', false, fixe(12, 13)),
  clin('hanoucca', 'en', false, table({ 2026: '12-05', 2027: '12-25', 2028: '12-13', 2029: '12-02', 2030: '12-21' }, 12, 10)),
  clin('nouvelle_annee', 'socle', false, fixe(1, 1)),
  clin('reyes_magos', 'es', false, fixe(1, 6)),
  clin('world_book_day', 'en', false, nieme(3, JEUDI, 1)),
  clin(
    'premier_jour_printemps',
    'socle',
    false,
    table({ 2026: '03-20', 2027: '03-20', 2028: '03-20', 2029: '03-20', 2030: '03-20' }, 3, 20),
  ),
  clin('sant_jordi', 'es', false, fixe(4, 23)),
  clin('muguet_1er_mai', 'fr', false, fixe(5, 1)),
  clin('fete_des_meres_americaine', 'en', false, nieme(5, DIMANCHE, 2)),
  clin('fete_de_la_musique', 'fr', false, fixe(6, 21)),
  clin(
    'premier_jour_ete',
    'socle',
    false,
    table({ 2026: '06-21', 2027: '06-21', 2028: '06-20', 2029: '06-21', 2030: '06-21' }, 6, 21),
  ),
  clin('fete_fin_annee', 'socle', false, nieme(6, VENDREDI, DERNIER)),
  clin('independence_day', 'en', false, fixe(7, 4)),
  clin('quatorze_juillet', 'fr', false, fixe(7, 14)),
];

/** Ids celebrated unless the user says otherwise: themes first, each group in table order. */
export function defaultActiveIds(): string[] {
  return [...THEMES_SAISON, ...CLINS_OEIL].filter((e) => e.actifParDefaut).map((e) => e.id);
}
