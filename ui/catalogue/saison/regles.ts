// Date rules: how a seasonal theme's window or a special day falls in a given year.
import { champsDuJour, dateDu, joursDansLeMois, jourSemaine, numeroJour, type NumeroJour } from './jours';

export type RegleDate =
  | { type: 'fixe'; mois: number; jour: number }
  /** `jourSemaine` 0 = Sunday; `rang` 1, 2… from the month's start, -1, -2… back from its end. */
  | { type: 'nieme_jour'; mois: number; jourSemaine: number; rang: number }
  | { type: 'paques'; decalage: number }
  | { type: 'careme_dimanche'; rang: number }
  /** `dates`: year as decimal text to "MM-DD"; `repli` for the years not listed. */
  | { type: 'table'; dates: Readonly<Record<string, string>>; repli: { mois: number; jour: number } };

/** Easter Sunday of a Gregorian year (anonymous algorithm of Meeus, Jones and Butcher). */
function numeroPaques(annee: number): NumeroJour {
  const a = annee % 19;
  const b = Math.floor(annee / 100);
  const c = annee % 100;
  const d = Math.floor(b / 4);
  const e = b % 4;
  const f = Math.floor((b + 8) / 25);
  const g = Math.floor((b - f + 1) / 3);
  const h = (19 * a + b - d - g + 15) % 30;
  const i = Math.floor(c / 4);
  const k = c % 4;
  const l = (32 + 2 * e + 2 * i - h - k) % 7;
  const m = Math.floor((a + 11 * h + 22 * l) / 451);
  const mois = Math.floor((h + l - 7 * m + 114) / 31);
  const jour = ((h + l - 7 * m + 114) % 31) + 1;
  return numeroJour(annee, mois, jour);
}

export function datePaques(annee: number): Date {
  return dateDu(numeroPaques(annee));
}

function nIemeJour(annee: number, mois: number, jourVoulu: number, rang: number): NumeroJour {
  if (rang >= 1) {
    const w1 = jourSemaine(numeroJour(annee, mois, 1));
    return numeroJour(annee, mois, 1 + ((jourVoulu - w1 + 7) % 7) + 7 * (rang - 1));
  }
  const dernier = joursDansLeMois(annee, mois);
  const wL = jourSemaine(numeroJour(annee, mois, dernier));
  return numeroJour(annee, mois, dernier - ((wL - jourVoulu + 7) % 7) - 7 * (-rang - 1));
}

/** Month and day of a year-table entry "MM-DD", or null when it is not two numbers. */
function moisJourDeTable(texte: string | undefined): { mois: number; jour: number } | null {
  const parts = texte?.split('-');
  if (!parts || parts.length !== 2 || !parts.every((p) => /^\d+$/.test(p))) return null;
  return { mois: Number(parts[0]), jour: Number(parts[1]) };
}

/** Day number of a rule in a year. */
export function numeroRegle(regle: RegleDate, annee: number): NumeroJour {
  switch (regle.type) {
    case 'fixe':
      return numeroJour(annee, regle.mois, regle.jour);
    case 'nieme_jour':
      return nIemeJour(annee, regle.mois, regle.jourSemaine, regle.rang);
    case 'paques':
      return numeroPaques(annee) + regle.decalage;
    case 'careme_dimanche':
      // Ash Wednesday is Easter minus 46 days; the first Sunday of Lent follows it by 4 days.
      return numeroPaques(annee) - 46 + 4 + 7 * (regle.rang - 1);
    case 'table': {
      const { mois, jour } = moisJourDeTable(regle.dates[String(annee)]) ?? regle.repli;
      return numeroJour(annee, mois, jour);
    }
  }
}

export function resolveDateRule(regle: RegleDate, annee: number): Date {
  return dateDu(numeroRegle(regle, annee));
}

/** Same month and day one year later (windows that run over the year end). */
export function memeJourAnneeSuivante(n: NumeroJour): NumeroJour {
  const { annee, mois, jour } = champsDuJour(n);
  return numeroJour(annee + 1, mois, jour);
}
