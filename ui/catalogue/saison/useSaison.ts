// The season state of today, as the layout, the planning page and the today screen use it.
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from '../../app/i18n';
import { defaultActiveIds, type ClinOeil, type LangueSaison, type PaletteSaison, type ThemeSaison } from './calendrier';
import { activeFetesIds, loadFetesChoix } from './choix';
import { dateDepuisIso } from './jours';
import {
  finThemeSaison,
  langueSaison,
  resolveClinOeil,
  resolvePaletteSaison,
  resolveThemeSaison,
} from './resolution';

export interface EtatSaison {
  theme: ThemeSaison | null;
  clinOeil: ClinOeil | null;
  palette: PaletteSaison | null;
  /** The palette is the special day's: the today screen titles its banner with it. */
  clinOeilPorteLeBandeau: boolean;
  nomTheme: string | null;
  nomClinOeil: string | null;
  /** Last day of the theme's window holding today. */
  finLe: Date | null;
  actives: ReadonlySet<string>;
  /** False until the choices have been read. */
  pret: boolean;
  /** Theme id of another "YYYY-MM-DD" date, with the same language and choices; null for no date. */
  resolveurFete: (dateIso: string) => string | null;
}

const AUCUNE_FETE = () => null;

export const ETAT_SAISON_INITIAL: EtatSaison = {
  theme: null,
  clinOeil: null,
  palette: null,
  clinOeilPorteLeBandeau: false,
  nomTheme: null,
  nomClinOeil: null,
  finLe: null,
  actives: new Set(),
  pret: false,
  resolveurFete: AUCUNE_FETE,
};

/** The state of `aujourdhui` once the active set is known. */
export function etatSaison(
  aujourdhui: Date,
  langue: LangueSaison,
  actives: ReadonlySet<string>,
  t: (cle: string) => string,
): EtatSaison {
  const theme = resolveThemeSaison(aujourdhui, langue, actives);
  const clinOeil = resolveClinOeil(aujourdhui, langue, actives);
  const resolue = resolvePaletteSaison(aujourdhui, langue, actives);
  return {
    theme,
    clinOeil,
    palette: resolue && { couleurs: resolue.couleurs, texte: resolue.texte },
    clinOeilPorteLeBandeau: resolue?.porteur === 'clin_oeil',
    nomTheme: theme && t(`calendrier.theme.${theme.id}`),
    nomClinOeil: clinOeil && t(`calendrier.clin_oeil.${clinOeil.id}`),
    finLe: theme && finThemeSaison(aujourdhui, langue, actives),
    actives,
    pret: true,
    resolveurFete: (dateIso) => {
      const date = dateDepuisIso(dateIso);
      return date && (resolveThemeSaison(date, langue, actives)?.id ?? null);
    },
  };
}

/**
 * Today's season for the calling component. Today and the choices are taken once, when the
 * component is first shown (a choice changed elsewhere shows the next time it is shown); the
 * language follows the interface.
 */
export function useSaison(): EtatSaison {
  const { t, i18n } = useTranslation();
  const langue = langueSaison(i18n.language);
  const [aujourdhui] = useState(() => new Date());
  const [actives, setActives] = useState<ReadonlySet<string> | null>(null);

  useEffect(() => {
    let monte = true;
    loadFetesChoix().then(
      (choix) => monte && setActives(activeFetesIds(choix, defaultActiveIds())),
      (erreur: unknown) => {
        console.warn('[saison] special-day choices unreadable:', erreur);
        // Nothing is celebrated rather than guessing: no theme, no special day, no palette.
        if (monte) setActives(new Set());
      },
    );
    return () => {
      monte = false;
    };
  }, []);

  return useMemo(
    () => (actives ? etatSaison(aujourdhui, langue, actives, t) : ETAT_SAISON_INITIAL),
    [aujourdhui, langue, actives, t],
  );
}
