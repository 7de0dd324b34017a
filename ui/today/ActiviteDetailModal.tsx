// The activity sheet of the today screen: the activity in full, the children it is for, the
// four verdicts on how it went and "another idea".
import { CircleCheck, CircleX, Frown, Lightbulb, Sparkles, type LucideIcon } from 'lucide-react';
import { useTranslation } from '../app/i18n';
import { Button, Modal, ModalFooter, ModalHeader, ModalScrollBody, ModalTitle, cn, useAction, useLoad } from '../app/kit';
import type { Activite } from '../catalogue';
import { ChildAvatar } from '../children';
import type { Materiel } from '../material';
import { ActiviteSections, ActiviteTitreLigne, type ActivitePlanifiee } from '../planning';
import { EVALUATIONS_ACTIVITE, ajouterEvaluation, derniereEvaluation, type ValeurEvaluation } from '../ratings';

const BOUTONS: Record<ValeurEvaluation, { icone: LucideIcon; choisi: string }> = {
  super: { icone: Sparkles, choisi: 'bg-success/10 border-success text-success' },
  bien: { icone: CircleCheck, choisi: 'bg-primary/10 border-primary text-primary' },
  pas_adapte: { icone: Frown, choisi: 'bg-destructive/10 border-destructive text-destructive' },
  non_fait: { icone: CircleX, choisi: 'bg-secondary border-muted-foreground text-muted-foreground' },
};

export interface EnfantFiche {
  id: number;
  prenom: string;
  date_naissance: string | null;
  photo_path: string | null;
}

export interface ActiviteDetailModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  choix: ActivitePlanifiee | null;
  activiteCatalogue: Activite | null;
  dateIso: string;
  enfants: readonly EnfantFiche[];
  materielDispo: readonly Materiel[];
  onAutreIdee: () => void;
}

export function ActiviteDetailModal({
  open,
  onOpenChange,
  choix,
  activiteCatalogue,
  dateIso,
  enfants,
  materielDispo,
  onAutreIdee,
}: ActiviteDetailModalProps) {
  const { t } = useTranslation();
  const activiteId = open ? choix?.activiteId : undefined;

  // The rating given last to this activity on this day; none is shown while it is being read,
  // nor when it cannot be (the failure is told).
  const derniere = useLoad(
    async () => ({
      activiteId,
      dateIso,
      evaluation: activiteId ? ((await derniereEvaluation(activiteId, dateIso))?.evaluation ?? null) : null,
    }),
    [activiteId, dateIso],
    { tag: 'ActiviteDetailModal eval read', errorKey: 'aujourdhui.eval.toast.read_error' },
  );
  const lue = derniere.value;
  const choisie = !derniere.loading && lue?.activiteId === activiteId && lue?.dateIso === dateIso ? lue.evaluation : null;

  const [evaluer, enregistrement] = useAction(
    { tag: 'ActiviteDetailModal eval save', errorKey: 'aujourdhui.eval.toast.error', successKey: 'aujourdhui.eval.toast.success' },
    async (valeur: ValeurEvaluation) => {
      if (!choix) return;
      await ajouterEvaluation({ activite_id: choix.activiteId, date: dateIso, evaluation: valeur, enfants_concernes: choix.enfantsConcernes });
      derniere.setValue({ activiteId: choix.activiteId, dateIso, evaluation: valeur });
    },
  );

  if (!choix) return null;
  const avec = choix.enfantsConcernes.flatMap((id) => enfants.find((e) => e.id === id) ?? []);
  return (
    <Modal open={open} onOpenChange={onOpenChange} size="lg">
      <ModalHeader>
        <ModalTitle>{choix.titre}</ModalTitle>
        <ActiviteTitreLigne choix={choix} activite={activiteCatalogue} />
      </ModalHeader>
      <ModalScrollBody className="space-y-5">
        {avec.length > 0 && (
          <section className="space-y-2">
            <h3 className="text-sm font-semibold">{t('aujourdhui.detail.avec')}</h3>
            <div className="flex flex-wrap gap-3">
              {avec.map((e) => (
                <span key={e.id} className="flex items-center gap-2 text-sm">
                  <ChildAvatar photoPath={e.photo_path} dateNaissance={e.date_naissance} prenom={e.prenom} size={36} />
                  {e.prenom}
                </span>
              ))}
            </div>
          </section>
        )}
        <ActiviteSections activite={activiteCatalogue} materiels={materielDispo} />
        <section className="space-y-2">
          <h3 className="text-sm font-semibold">{t('aujourdhui.detail.comment_passe')}</h3>
          <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
            {EVALUATIONS_ACTIVITE.map((valeur) => {
              const { icone: Icone, choisi } = BOUTONS[valeur];
              const estChoisie = choisie === valeur;
              return (
                <button
                  key={valeur}
                  type="button"
                  disabled={enregistrement}
                  aria-pressed={estChoisie}
                  onClick={() => void evaluer(valeur)}
                  className={cn(
                    'flex items-center justify-center gap-2 rounded-xl border-2 px-3 py-2 text-sm font-semibold disabled:opacity-60',
                    estChoisie ? choisi : 'border-border bg-card text-foreground hover:bg-secondary/50',
                  )}
                >
                  <Icone className="size-4" aria-hidden />
                  {t(`aujourdhui.eval.${valeur}`)}
                </button>
              );
            })}
          </div>
        </section>
      </ModalScrollBody>
      <ModalFooter className="justify-between">
        <Button
          variant="secondary"
          icon={<Lightbulb className="size-4" aria-hidden />}
          onClick={() => {
            onOpenChange(false);
            onAutreIdee();
          }}
        >
          {t('aujourdhui.detail.une_autre_idee')}
        </Button>
        <Button variant="ghost" onClick={() => onOpenChange(false)}>
          {t('aujourdhui.detail.fermer')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
