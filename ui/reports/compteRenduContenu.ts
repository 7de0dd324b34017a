// What the daily report's PDF prints, apart from its layout: the data handed to it, the accent
// colours of the season, and the texts of its cards. The layout and the generator live in a
// module loaded on first use (compteRenduPdf.tsx).
import { currentLanguage } from '../app/i18n';
import { formatTimeText } from '../app/kit';
import type { Appetit, CompteRenduJourInput } from './compteRenduJour';
import type { PhotoRapport } from '../momentPhotos';

export type Ressenti = 'LOVED' | 'OK' | 'PASSED';

export interface ActiviteCompteRendu {
  titre: string;
  ressenti: Ressenti | null;
  note: string | null;
}

/** One report as the PDF prints it: the saved fields (texts normalised) and what the day adds. */
export type DailyReportData = Omit<CompteRenduJourInput, 'date'> & {
  enfantPrenom: string;
  amPrenom: string;
  dateIso: string;
  activites: ActiviteCompteRendu[];
  photos: PhotoRapport[];
  /** "#" and six hexadecimal digits, or null for the default palette. */
  couleurSaison: string | null;
};

export interface AccentsPalette {
  vif: string;
  profond: string;
  doux: string;
  voile: string;
}

export const ACCENTS_PAR_DEFAUT: AccentsPalette = { vif: '#E0705B', profond: '#C9543F', doux: '#F2C9BC', voile: '#FCEDE7' };

function readColour(text: string): [number, number, number] | null {
  let hex = text.trim().replace(/^#/, '');
  if (/^[0-9a-fA-F]{3}$/.test(hex)) hex = [...hex].map((c) => c + c).join('');
  if (!/^[0-9a-fA-F]{6}$/.test(hex)) return null;
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
}

function mix(rgb: readonly number[], target: 0 | 255, fraction: number): string {
  const f = Math.min(1, Math.max(0, fraction));
  // Math.round rounds halves up, as the channel values are never negative.
  return `#${rgb.map((c) => Math.round(c + (target - c) * f).toString(16).padStart(2, '0')).join('')}`;
}

/** The report's accents from a season colour; the terracotta palette without a readable one. */
export function accentsDeLaSaison(couleur: string | null | undefined): AccentsPalette {
  if (couleur === null || couleur === undefined) return ACCENTS_PAR_DEFAUT;
  const rgb = readColour(couleur);
  if (!rgb) return ACCENTS_PAR_DEFAUT;
  return { vif: couleur, profond: mix(rgb, 0, 0.18), doux: mix(rgb, 255, 0.62), voile: mix(rgb, 255, 0.9) };
}

type Translate = (key: string, options?: Record<string, unknown>) => string;

const isSet = (text: string | null | undefined): text is string => text !== null && text !== undefined && text !== '';

function joined(parts: Array<string | null | undefined>, separator: string): string | null {
  const present = parts.filter(isSet);
  return present.length > 0 ? present.join(separator) : null;
}

function appetitLabel(t: Translate, appetit: Appetit | null): string | null {
  return appetit ? t(`pdf.daily.appetit_${appetit}`) : null;
}

export const RESSENTI_KEYS: Record<Ressenti, string> = {
  LOVED: 'pdf.daily.ressenti_loved',
  OK: 'pdf.daily.ressenti_ok',
  PASSED: 'pdf.daily.ressenti_passed',
};

export interface CarteRapport {
  titre: string;
  /** An accent of the palette by name, or a fixed colour. */
  accent: keyof AccentsPalette | string;
  valeur: string;
}

/**
 * A temperature typed as a bare number ("37,2", "37.2°") is printed with its unit; any other text
 * ("37,2 °C", "fièvre la nuit") as it was typed.
 */
export function temperatureAvecUnite(text: string): string {
  const nombre = /^\s*(\d{2}(?:[.,]\d{1,2})?)\s*°?\s*$/.exec(text);
  return nombre ? `${nombre[1]} °C` : text;
}

/** The half-width cards that have something to say, in their printed order. */
export function cartesDuRapport(data: DailyReportData, t: Translate): CarteRapport[] {
  const three = '   ';
  const cartes: Array<[string, CarteRapport['accent'], string | null]> = [
    [
      'pdf.daily.section_accueil',
      '#3E78A8',
      joined(
        [
          data.arrivee && t('pdf.daily.arrivee', { time: formatTimeText(data.arrivee, currentLanguage()) }),
          data.depart && t('pdf.daily.depart', { time: formatTimeText(data.depart, currentLanguage()) }),
        ],
        three,
      ),
    ],
    ['pdf.daily.section_repas', 'vif', joined([appetitLabel(t, data.repasAppetit), data.repasNote], ' — ')],
    ['pdf.daily.section_gouter', '#D79A2B', joined([appetitLabel(t, data.gouterAppetit), data.gouterNote], ' — ')],
    ['pdf.daily.section_biberons', '#3E78A8', joined([data.biberons], '')],
    ['pdf.daily.section_dodos', '#D27F97', joined([data.sieste], '')],
    [
      'pdf.daily.section_hygiene',
      '#6FA56F',
      joined([data.change, data.selles && t('pdf.daily.selles_label', { count: data.selles })], three),
    ],
    ['pdf.daily.section_sante', 'vif', joined([data.temperature && temperatureAvecUnite(data.temperature), data.sante], ' — ')],
  ];
  return cartes
    .filter((c): c is [string, CarteRapport['accent'], string] => c[2] !== null)
    .map(([key, accent, valeur]) => ({ titre: t(key), accent, valeur }));
}

/** "Vendredi 1 mai 2026": the report's date read as a local calendar day, first letter upper-cased. */
export function dateEnTete(dateIso: string, locale: string): string {
  const [y, m, d] = dateIso.split('-').map(Number);
  const date = new Date(y, (m ?? 1) - 1, d ?? 1);
  if (Number.isNaN(date.getTime())) return dateIso;
  const text = new Intl.DateTimeFormat(locale, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }).format(date);
  return text.charAt(0).toUpperCase() + text.slice(1);
}
