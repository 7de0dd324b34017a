import { Search } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Input, Modal, ModalFooter, ModalHeader, ModalTitle, cn } from '../app/kit';
import type { Activite } from '../catalogue';
import { ThemeChip } from '../today';
import { rechercherActivites } from './editionJour';

export interface ActivityPickerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  catalogue: readonly Activite[];
  activiteActuelleId: string | null;
  onPick: (activite: Activite) => void;
}

export function ActivityPicker({ open, onOpenChange, catalogue, activiteActuelleId, onPick }: ActivityPickerProps) {
  const { t } = useTranslation();
  const [requete, setRequete] = useState('');
  const [choisieId, setChoisieId] = useState<string | null>(null);
  useEffect(() => {
    if (open) setChoisieId(activiteActuelleId);
  }, [open, activiteActuelleId]);
  const resultats = useMemo(() => rechercherActivites(catalogue, requete), [catalogue, requete]);
  const choisie = catalogue.find((a) => a.id === choisieId) ?? null;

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
      <div className="mt-3 max-h-[420px] space-y-1 overflow-y-auto">
        {resultats.length === 0 && <p className="p-3 text-sm text-muted-foreground">{t('planning.activity_picker.empty')}</p>}
        {resultats.map((a) => {
          return (
            <button
              key={a.id}
              type="button"
              aria-pressed={a.id === choisieId}
              onClick={() => setChoisieId(a.id)}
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
            </button>
          );
        })}
      </div>
      <ModalFooter>
        <Button variant="ghost" onClick={() => onOpenChange(false)}>
          {t('planning.cancel')}
        </Button>
        <Button
          disabled={!choisie}
          onClick={() => {
            if (!choisie) return;
            onPick(choisie);
            onOpenChange(false);
          }}
        >
          {t('planning.activity_picker.confirm')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
