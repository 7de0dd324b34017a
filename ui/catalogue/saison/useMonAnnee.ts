// State of the "my year" page: its own copy of the choices, changed at once on screen and
// rolled back when the write is refused.
import { useCallback, useMemo } from 'react';
import { useAction, useLoad, type ActionOutcome } from '../../app/kit';
import { defaultActiveIds, type LangueSaison } from './calendrier';
import { activeFetesIds, loadFetesChoix, setFeteChoix, setFetesChoix, type ChoixFetes } from './choix';
import { idsVisibles, moisDeLAnnee, type MoisReperes } from './monAnnee';

export interface MonAnnee {
  mois: MoisReperes[];
  visibles: string[];
  actives: ReadonlySet<string>;
  pret: boolean;
  basculer: (id: string) => void;
  toutBasculer: (actif: boolean) => void;
}

/** Puts back the entries of `cles` as they were in `avant`, leaving later changes to other ids. */
function restaurer(courant: ChoixFetes, avant: ChoixFetes, cles: readonly string[]): ChoixFetes {
  const result = { ...courant };
  for (const id of cles) {
    if (Object.hasOwn(avant, id)) result[id] = avant[id];
    else delete result[id];
  }
  return result;
}

export function useMonAnnee(annee: number, langue: LangueSaison): MonAnnee {
  // Unreadable stored choices are told; the page then shows the usual ones.
  const lus = useLoad(loadFetesChoix, [], { tag: 'MonAnnee load', errorKey: 'calendrier.mon_annee.load_error' });
  const choix = useMemo(() => lus.value ?? {}, [lus.value]);
  const setChoix = lus.setValue;
  const pret = !lus.loading;

  const mois = useMemo(() => moisDeLAnnee(annee, langue), [annee, langue]);
  const visibles = useMemo(() => idsVisibles(mois), [mois]);
  const actives = useMemo(() => activeFetesIds(choix, defaultActiveIds()), [choix]);

  const [enregistrerUne] = useAction({ tag: 'mon-annee switch', errorKey: 'calendrier.mon_annee.echec' }, setFeteChoix);
  const [enregistrerToutes] = useAction(
    { tag: 'mon-annee switch all', errorKey: 'calendrier.mon_annee.echec', successKey: 'calendrier.mon_annee.enregistre' },
    setFetesChoix,
  );

  const changer = useCallback(
    (nouveaux: ChoixFetes, ecrire: () => Promise<ActionOutcome<void>>) => {
      const avant = choix;
      setChoix((courant) => ({ ...courant, ...nouveaux }));
      void ecrire().then((issue) => {
        if (!issue.ok) setChoix((courant) => restaurer(courant ?? {}, avant, Object.keys(nouveaux)));
      });
    },
    [choix, setChoix],
  );

  const basculer = useCallback(
    (id: string) => {
      const valeur = actives.has(id) ? 'non' : 'oui';
      changer({ [id]: valeur }, () => enregistrerUne(id, valeur));
    },
    [actives, changer, enregistrerUne],
  );

  const toutBasculer = useCallback(
    (actif: boolean) => {
      const tous: ChoixFetes = Object.fromEntries(visibles.map((id) => [id, actif ? 'oui' : 'non']));
      changer(tous, () => enregistrerToutes(tous));
    },
    [visibles, changer, enregistrerToutes],
  );

  return { mois, visibles, actives, pret, basculer, toutBasculer };
}
