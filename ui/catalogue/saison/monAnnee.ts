// The "my year" page's view of the calendar: the year's landmarks month by month, with their
// badges, and the texts of their dates.
import { CLINS_OEIL, THEMES_SAISON, type LangueSaison, type Repere } from './calendrier';
import { numeroDe } from './jours';
import { numeroRegle } from './regles';
import { dansLaPortee, listReperesAnnee } from './resolution';

export interface RepereMois extends Repere {
  /** The landmark exists only for the user's language. */
  propreLangue: boolean;
  /** Its date comes from a year table and may change with a later version. */
  dateRevisable: boolean;
}

export interface MoisReperes {
  /** 0 = January to 11 = December. */
  mois: number;
  reperes: RepereMois[];
}

function badges(repere: Repere, annee: number, langue: LangueSaison): Pick<RepereMois, 'propreLangue' | 'dateRevisable'> {
  if (repere.nature === 'clin_oeil') {
    const clin = CLINS_OEIL.find((c) => c.id === repere.id)!;
    return { propreLangue: clin.portee !== 'socle', dateRevisable: clin.date.type === 'table' };
  }
  const theme = THEMES_SAISON.find((t) => t.id === repere.id)!;
  const debut = numeroDe(repere.debut);
  // The window this landmark came from; the first window stands in should none match.
  const fenetre =
    theme.fenetres.find(
      (f) => dansLaPortee(f.portee ?? theme.portee, langue) && numeroRegle(f.debut, annee) === debut,
    ) ?? theme.fenetres[0];
  return {
    propreLangue: (fenetre.portee ?? theme.portee) !== 'socle',
    dateRevisable: fenetre.debut.type === 'table',
  };
}

/** Twelve months of landmarks; a theme shows once in each month where one of its windows starts. */
export function moisDeLAnnee(annee: number, langue: LangueSaison): MoisReperes[] {
  const mois: MoisReperes[] = Array.from({ length: 12 }, (_, i) => ({ mois: i, reperes: [] }));
  for (const repere of listReperesAnnee(annee, langue)) {
    const entree = mois[repere.debut.getMonth()];
    if (entree.reperes.some((r) => r.id === repere.id)) continue;
    entree.reperes.push({ ...repere, ...badges(repere, annee, langue) });
  }
  const rang = (r: Repere) => (r.nature === 'theme' ? 0 : 1);
  for (const entree of mois) {
    entree.reperes.sort((a, b) => rang(a) - rang(b) || numeroDe(a.debut) - numeroDe(b.debut));
  }
  return mois;
}

/** Every id shown, each once, in month order. */
export function idsVisibles(mois: readonly MoisReperes[]): string[] {
  return [...new Set(mois.flatMap((m) => m.reperes.map((r) => r.id)))];
}

/** "5 / 36": how many of the shown ids are celebrated. */
export function compteurActives(visibles: readonly string[], actives: ReadonlySet<string>): string {
  return `${visibles.filter((id) => actives.has(id)).length} / ${visibles.length}`;
}

/** "21 juin" for one day, the locale's range form ("9–16 octobre") for a window. */
export function texteDateRepere(repere: Repere, locale: string): string {
  const format = new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'long' });
  if (numeroDe(repere.debut) === numeroDe(repere.fin)) return format.format(repere.debut);
  if (typeof format.formatRange === 'function') {
    try {
      return format.formatRange(repere.debut, repere.fin);
    } catch {
      // A runtime without ranges for this locale: fall through to the plain form.
    }
  }
  return `${format.format(repere.debut)} – ${format.format(repere.fin)}`;
}

/** The month's full name with a capital initial ("Janvier", "März"). */
export function nomDuMois(annee: number, mois: number, locale: string): string {
  const nom = new Intl.DateTimeFormat(locale, { month: 'long' }).format(new Date(annee, mois, 1));
  return nom.charAt(0).toLocaleUpperCase(locale) + nom.slice(1);
}
