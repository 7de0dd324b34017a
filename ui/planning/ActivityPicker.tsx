import { Search, TriangleAlert } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Input, Modal, ModalFooter, ModalHeader, ModalTitle, cn, useWindowedList } from '../app/kit';
import { ThemeChip, type Activite } from '../catalogue';
import { conflitAllergies, texteNonAdaptes, valeursConflit } from './adaptation';
import { rechercherActivites } from './editionJour';
import type { EnfantPlanning } from './records';

export interface ActivityPickerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  catalogue: readonly Activite[];
  activiteActuelleId: string | null;
  onPick: (activite: Activite) => void;
  /** The children expected that day: an activity touching one's allergy is marked and asked about. */
  enfants?: readonly EnfantPlanning[];
}

export function ActivityPicker({ open, onOpenChange, catalogue, activiteActuelleId, onPick, enfants = [] }: ActivityPickerProps) {
  const { t } = useTranslation();
  const [requete, setRequete] = useState('');
  const [choisieId, setChoisieId] = useState<string | null>(null);
  const [confirmation, setConfirmation] = useState(false);
  useEffect(() => {
    if (open) setChoisieId(activiteActuelleId);
    setConfirmation(false);
  }, [open, activiteActuelleId]);
  const resultats = useMemo(() => rechercherActivites(catalogue, requete), [catalogue, requete]);
  const choisie = catalogue.find((a) => a.id === choisieId) ?? null;
  const conflits = useMemo(() => new Map(resultats.map((a) => [a.id, conflitAllergies(a, enfants)])), [resultats, enfants]);
  const conflitChoisie = choisie ? conflitAllergies(choisie, enfants) : null;
  // The whole catalogue can be listed: only the rows in sight of the list's own scrolling are drawn.
  const [defilement, setDefilement] = useState<HTMLDivElement | null>(null);
  const fenetre = useWindowedList<HTMLDivElement>({ count: resultats.length, scroller: defilement });
  const placer = () => {
    if (!choisie) return;
    onPick(choisie);
    onOpenChange(false);
  };

  return (
    <Modal open={open} onOpenChange={onOpenChange} size="lg">
      <ModalHeader>
        <ModalTitle>{t('planning.activity_picker.title')}</ModalTitle>
      </ModalHeader>
      <div className="relative">
        <Search aria-hidden className="pointer-events-none absolute bottom-4 left-3 size-4 text-muted-foreground" />
        <Input
          label={t('planning.activity_picker.search_label')}
          placeholder={t('planning.activity_picker.search_placeholder')}
          value={requete}
          onChange={(e) => setRequete(e.target.value)}
          className="pl-9"
        />
      </div>
      <div ref={setDefilement} className="mt-3 max-h-[420px] overflow-y-auto">
        {resultats.length === 0 && <p className="p-3 text-sm text-muted-foreground">{t('planning.activity_picker.empty')}</p>}
        <div ref={fenetre.ref} style={fenetre.style} className="flex flex-col gap-1">
          {resultats.slice(fenetre.start, fenetre.end).map((a) => {
            const conflit = conflits.get(a.id);
            const horsAge = texteNonAdaptes(a, enfants, t);
            return (
              <button
                key={a.id}
                type="button"
                aria-pressed={a.id === choisieId}
                onClick={() => {
                  setChoisieId(a.id);
                  setConfirmation(false);
                }}
                className={cn(
                  'flex w-full flex-col gap-1 rounded-xl border px-3 py-2 text-left hover:bg-muted',
                  a.id === choisieId ? 'border-primary bg-primary/10' : 'border-transparent',
                )}
              >
                <span className="truncate font-medium">{a.titre}</span>
                <span className="flex items-center gap-2 text-xs text-muted-foreground">
                  <ThemeChip theme={a.theme_principal} />
                  <span>
                    {a.duree_min_min}–{a.duree_max_min} min · {t(`common.lieu.${a.lieu}`)}
                  </span>
                </span>
                {conflit && (
                  <span className="flex items-center gap-1 text-xs font-medium text-destructive">
                    <TriangleAlert aria-hidden className="size-3.5" />
                    {t('planning.activity_picker.allergie', valeursConflit(conflit, t))}
                  </span>
                )}
                {horsAge && <span className="text-xs text-muted-foreground">{horsAge}</span>}
              </button>
            );
          })}
        </div>
      </div>
      {/* The question stays inside the picker: a second dialog over it would fight it for the focus. */}
      {choisie && conflitChoisie && confirmation && (
        <div role="alert" className="mt-3 rounded-xl border-2 border-destructive/60 bg-destructive/5 p-3 text-sm">
          <p className="font-semibold">{t('planning.activity_picker.allergie_titre')}</p>
          <p>{t('planning.activity_picker.allergie_description', { titre: choisie.titre, ...valeursConflit(conflitChoisie, t) })}</p>
        </div>
      )}
      <ModalFooter>
        <Button variant="ghost" onClick={() => (confirmation ? setConfirmation(false) : onOpenChange(false))}>
          {t('planning.cancel')}
        </Button>
        {confirmation && conflitChoisie ? (
          <Button className="bg-destructive text-destructive-foreground hover:bg-destructive/90" onClick={placer}>
            {t('planning.activity_picker.allergie_confirmer')}
          </Button>
        ) : (
          <Button disabled={!choisie} onClick={() => (conflitChoisie ? setConfirmation(true) : placer())}>
            {t('planning.activity_picker.confirm')}
          </Button>
        )}
      </ModalFooter>
    </Modal>
  );
}
