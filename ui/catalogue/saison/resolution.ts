// Which theme, special day and palette belong to a date, and which landmarks a year holds.
import {
  CLINS_OEIL,
  THEMES_SAISON,
  type ClinOeil,
  type LangueSaison,
  type PaletteSaison,
  type Portee,
  type Repere,
  type ThemeSaison,
} from './calendrier';
import { dateDu, numeroDe, type NumeroJour } from './jours';
import { memeJourAnneeSuivante, numeroRegle } from './regles';

export type Actives = ReadonlySet<string>;

/** The season language of an interface language code: en, es or de, French otherwise. */
export function langueSaison(code: string | null | undefined): LangueSaison {
  const deux = (code ?? '').slice(0, 2).toLowerCase();
  return deux === 'en' || deux === 'es' || deux === 'de' ? deux : 'fr';
}

export function dansLaPortee(portee: Portee, langue: LangueSaison): boolean {
  return portee === 'socle' || portee === langue;
}

interface Fenetre {
  debut: NumeroJour;
  fin: NumeroJour;
}

function fenetresNumeros(theme: ThemeSaison, annee: number, langue: LangueSaison): Fenetre[] {
  const result: Fenetre[] = [];
  for (const f of theme.fenetres) {
    if (!dansLaPortee(f.portee ?? theme.portee, langue)) continue;
    const debut = numeroRegle(f.debut, annee);
    let fin = numeroRegle(f.fin, annee);
    if (fin < debut) fin = memeJourAnneeSuivante(fin);
    result.push({ debut, fin });
  }
  return result;
}

/** The theme's windows of a year in the language's scope, both ends inclusive. */
export function fenetresAnnee(theme: ThemeSaison, annee: number, langue: LangueSaison): { debut: Date; fin: Date }[] {
  return fenetresNumeros(theme, annee, langue).map((f) => ({ debut: dateDu(f.debut), fin: dateDu(f.fin) }));
}

/**
 * The shortest window of `theme` holding day `n`, first met on equal lengths. Last year's windows
 * are looked at too, so that a window running over the year end still holds early January.
 */
function fenetreTenant(theme: ThemeSaison, n: NumeroJour, langue: LangueSaison): Fenetre | null {
  const annee = dateDu(n).getFullYear();
  let best: Fenetre | null = null;
  for (const y of [annee - 1, annee]) {
    for (const f of fenetresNumeros(theme, y, langue)) {
      if (f.debut <= n && n <= f.fin && (!best || f.fin - f.debut < best.fin - best.debut)) best = f;
    }
  }
  return best;
}

/** The themes looked at: the built-in table, or another one in tests. */
type Themes = readonly ThemeSaison[];

function themeEtFenetre(date: Date, langue: LangueSaison, actives: Actives, themes: Themes) {
  const n = numeroDe(date);
  let best: { theme: ThemeSaison; fenetre: Fenetre } | null = null;
  for (const theme of themes) {
    if (!dansLaPortee(theme.portee, langue) || !actives.has(theme.id)) continue;
    const fenetre = fenetreTenant(theme, n, langue);
    // Strictly shorter only: on equal lengths the theme met first keeps the place.
    if (fenetre && (!best || fenetre.fin - fenetre.debut < best.fenetre.fin - best.fenetre.debut)) {
      best = { theme, fenetre };
    }
  }
  return best;
}

/** The active theme of a date: the one whose window holding the date is the shortest. */
export function resolveThemeSaison(
  date: Date,
  langue: LangueSaison,
  actives: Actives,
  themes: Themes = THEMES_SAISON,
): ThemeSaison | null {
  return themeEtFenetre(date, langue, actives, themes)?.theme ?? null;
}

/** Last day of the winning theme's window that holds the date. */
export function finThemeSaison(
  date: Date,
  langue: LangueSaison,
  actives: Actives,
  themes: Themes = THEMES_SAISON,
): Date | null {
  const found = themeEtFenetre(date, langue, actives, themes);
  return found ? dateDu(found.fenetre.fin) : null;
}

export function resolveClinOeil(date: Date, langue: LangueSaison, actives: Actives): ClinOeil | null {
  const n = numeroDe(date);
  const annee = date.getFullYear();
  return (
    CLINS_OEIL.find(
      (c) => dansLaPortee(c.portee, langue) && actives.has(c.id) && numeroRegle(c.date, annee) === n,
    ) ?? null
  );
}

export type PaletteResolue = PaletteSaison & { porteur: 'clin_oeil' | 'theme' };

/** A special day's own palette wins; otherwise the theme's, in the language's variant if it has one. */
export function resolvePaletteSaison(date: Date, langue: LangueSaison, actives: Actives): PaletteResolue | null {
  const clin = resolveClinOeil(date, langue, actives);
  if (clin?.palette) return { ...clin.palette, porteur: 'clin_oeil' };
  const theme = resolveThemeSaison(date, langue, actives);
  if (!theme) return null;
  return { ...(theme.palettes[langue] ?? theme.palettes.defaut), porteur: 'theme' };
}

/** Every landmark of a year in the language, active or not, by start date (themes first on ties). */
export function listReperesAnnee(annee: number, langue: LangueSaison): Repere[] {
  const reperes: Repere[] = [];
  for (const theme of THEMES_SAISON) {
    if (!dansLaPortee(theme.portee, langue)) continue;
    for (const f of fenetresAnnee(theme, annee, langue)) reperes.push({ id: theme.id, nature: 'theme', ...f });
  }
  for (const clin of CLINS_OEIL) {
    if (!dansLaPortee(clin.portee, langue)) continue;
    const jour = numeroRegle(clin.date, annee);
    reperes.push({ id: clin.id, nature: 'clin_oeil', debut: dateDu(jour), fin: dateDu(jour) });
  }
  // Array.prototype.sort is stable: equal starts keep the order they were pushed in.
  return reperes.sort((a, b) => numeroDe(a.debut) - numeroDe(b.debut));
}
