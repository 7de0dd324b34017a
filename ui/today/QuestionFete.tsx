// The yearly question: a few days before a theme or special day that is off by default, ask
// once a year whether the childminder celebrates it.
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, useAction } from '../app/kit';
import {
  langueSaison,
  loadFetesChoix,
  loadFetesDemandees,
  nextRepereAProposer,
  setFeteChoix,
  setFeteDemandee,
  type Choix,
  type Repere,
} from '../catalogue/saison';

export interface QuestionFeteEtat {
  repere: Repere | null;
  nom: string | null;
  repondre: (choix: Choix) => Promise<unknown>;
  reporter: () => Promise<unknown>;
}

async function lireRepondus(annee: number): Promise<Set<string>> {
  try {
    const [choix, demandees] = await Promise.all([loadFetesChoix(), loadFetesDemandees()]);
    const repondus = new Set(Object.keys(choix));
    for (const [id, an] of Object.entries(demandees)) if (an >= annee) repondus.add(id);
    return repondus;
  } catch (erreur) {
    // Not worth a message: at worst a question she has answered is asked once more.
    console.warn('[saison] the special-day choices could not be read again:', erreur);
    return new Set();
  }
}

export function useQuestionFete(): QuestionFeteEtat {
  const { t, i18n } = useTranslation();
  const [aujourdhui] = useState(() => new Date());
  const [repondus, setRepondus] = useState<Set<string> | null>(null);
  const langue = langueSaison(i18n.language);

  const relire = useCallback(async () => setRepondus(await lireRepondus(aujourdhui.getFullYear())), [aujourdhui]);
  useEffect(() => {
    void relire();
  }, [relire]);

  const repere = repondus ? (nextRepereAProposer(aujourdhui, langue, repondus)?.repere ?? null) : null;
  const nom = repere && t(`calendrier.${repere.nature === 'theme' ? 'theme' : 'clin_oeil'}.${repere.id}`);

  const [repondre] = useAction({ tag: 'QuestionFete answer', errorKey: 'calendrier.mon_annee.echec' }, async (choix: Choix) => {
    if (!repere) return;
    await setFeteChoix(repere.id, choix);
    await setFeteDemandee(repere.id, aujourdhui.getFullYear());
    await relire();
  });
  const [reporter] = useAction({ tag: 'QuestionFete postpone', errorKey: 'calendrier.mon_annee.echec' }, async () => {
    if (!repere) return;
    await setFeteDemandee(repere.id, aujourdhui.getFullYear());
    await relire();
  });
  return { repere, nom, repondre, reporter };
}

export function QuestionFete() {
  const { t } = useTranslation();
  const { repere, nom, repondre, reporter } = useQuestionFete();
  if (!repere || !nom) return null;
  const titre = t('calendrier.question.titre', { fete: nom });
  return (
    <section aria-label={titre} className="no-print space-y-3 rounded-2xl border bg-card p-4">
      <h2 className="font-heading text-lg font-bold">{titre}</h2>
      <p className="text-sm text-muted-foreground">{t('calendrier.question.explication')}</p>
      <div className="flex flex-wrap gap-2">
        <Button size="sm" onClick={() => void repondre('oui')}>
          {t('calendrier.question.oui')}
        </Button>
        <Button size="sm" variant="secondary" onClick={() => void repondre('non')}>
          {t('calendrier.question.non')}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => void reporter()}>
          {t('calendrier.question.plus_tard')}
        </Button>
      </div>
    </section>
  );
}
