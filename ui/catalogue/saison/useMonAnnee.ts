// State of the "my year" page: its own copy of the choices, changed at once on screen and
// rolled back when the write is refused.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useTranslation } from '../../app/i18n';
import { toast } from '../../app/kit';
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
  const { t } = useTranslation();
  const [choix, setChoix] = useState<ChoixFetes>({});
  const [pret, setPret] = useState(false);

  useEffect(() => {
    let monte = true;
    loadFetesChoix()
      .then((lus) => monte && setChoix(lus))
      .catch((erreur: unknown) => console.warn('[mon-annee] choix de fêtes illisibles :', erreur))
      .finally(() => monte && setPret(true));
    return () => {
      monte = false;
    };
  }, []);

  const mois = useMemo(() => moisDeLAnnee(annee, langue), [annee, langue]);
  const visibles = useMemo(() => idsVisibles(mois), [mois]);
  const actives = useMemo(() => activeFetesIds(choix, defaultActiveIds()), [choix]);

  const changer = useCallback(
    (nouveaux: ChoixFetes, ecrire: () => Promise<void>, succes: string | null, tagEchec: string) => {
      const avant = choix;
      setChoix((courant) => ({ ...courant, ...nouveaux }));
      ecrire().then(
        () => succes && toast.success(t(succes)),
        (erreur: unknown) => {
          console.warn(tagEchec, erreur);
          setChoix((courant) => restaurer(courant, avant, Object.keys(nouveaux)));
          toast.error(t('calendrier.mon_annee.echec'));
        },
      );
    },
    [choix, t],
  );

  const basculer = useCallback(
    (id: string) => {
      const valeur = actives.has(id) ? 'non' : 'oui';
      changer({ [id]: valeur }, () => setFeteChoix(id, valeur), null, '[mon-annee] enregistrement refusé :');
    },
    [actives, changer],
  );

  const toutBasculer = useCallback(
    (actif: boolean) => {
      const tous: ChoixFetes = Object.fromEntries(visibles.map((id) => [id, actif ? 'oui' : 'non']));
      changer(tous, () => setFetesChoix(tous), 'calendrier.mon_annee.enregistre', '[mon-annee] enregistrement en bloc refusé :');
    },
    [visibles, changer],
  );

  return { mois, visibles, actives, pret, basculer, toutBasculer };
}
