// Settings section "mes rituels": the childminder's list of small repeated moments, each written
// at once and the list read again.
import { Music, Pencil, Plus, Sparkles, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Card, ConfirmDialog, toast, useAction, useLoad } from '../app/kit';
import { RituelFormModal } from './RituelFormModal';
import { deleteRituel, libelleMoment, listRituels, type Rituel } from './rituels';

export function RituelsSection() {
  const { t } = useTranslation();
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Rituel | null>(null);
  const [toDelete, setToDelete] = useState<Rituel | null>(null);
  const listed = useLoad(listRituels, [], { tag: 'RituelsSection load', errorKey: 'reglages.rituels.load_error' });
  const { reload } = listed;
  // A failed first load leaves the list empty; later reloads keep the list shown meanwhile.
  const rituels = listed.value ?? [];
  const loading = listed.loading && listed.value === undefined;

  function openForm(rituel: Rituel | null) {
    setEditing(rituel);
    setFormOpen(true);
  }

  const [erase] = useAction({ tag: 'RituelsSection delete', errorKey: 'reglages.rituels.delete.error' }, async (id: number) => {
    await deleteRituel(id);
    toast.success(t('reglages.rituels.delete.success'));
    await reload();
  });

  async function confirmDelete() {
    if (!toDelete) return;
    await erase(toDelete.id);
    setToDelete(null);
  }

  return (
    <div className="flex flex-col gap-6">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div className="flex max-w-2xl flex-col gap-1.5">
          <h2 className="text-2xl font-bold tracking-tight">{t('reglages.rituels.title')}</h2>
          <p className="text-base text-muted-foreground">{t('reglages.rituels.description')}</p>
        </div>
        <Button type="button" icon={<Plus aria-hidden="true" className="size-5" />} onClick={() => openForm(null)}>
          {t('reglages.rituels.add_btn')}
        </Button>
      </header>
      {loading ? (
        <p className="text-base text-muted-foreground">{t('reglages.rituels.loading')}</p>
      ) : rituels.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-2xl border-2 border-dashed p-10 text-center text-muted-foreground">
          <Sparkles aria-hidden="true" className="size-8" />
          <p className="max-w-xl text-base">{t('reglages.rituels.empty')}</p>
        </div>
      ) : (
        <ul className="flex flex-col gap-3">
          {rituels.map((rituel) => (
            <li key={rituel.id}>
              <CarteRituel rituel={rituel} onEdit={() => openForm(rituel)} onDelete={() => setToDelete(rituel)} />
            </li>
          ))}
        </ul>
      )}
      <RituelFormModal open={formOpen} onOpenChange={setFormOpen} initial={editing} onSaved={() => void reload()} />
      <ConfirmDialog
        open={toDelete !== null}
        onOpenChange={(open) => {
          if (!open) setToDelete(null);
        }}
        tone="danger"
        title={t('reglages.rituels.confirm_delete_title', { nom: toDelete?.nom ?? '' })}
        description={t('reglages.rituels.confirm_delete_description')}
        confirmLabel={t('reglages.rituels.confirm_delete_confirm')}
        cancelLabel={t('reglages.common.cancel')}
        onConfirm={() => void confirmDelete()}
      />
    </div>
  );
}

function CarteRituel({ rituel, onEdit, onDelete }: { rituel: Rituel; onEdit: () => void; onDelete: () => void }) {
  const { t } = useTranslation();
  const duree = rituel.duree_min ? ` · ${rituel.duree_min} ${t('reglages.rituels.min_abbr')}` : '';
  return (
    <Card className="flex flex-wrap items-center gap-4 p-4">
      <span className="flex size-12 shrink-0 items-center justify-center rounded-full bg-primary/10 text-primary">
        <Music aria-hidden="true" className="size-5" />
      </span>
      <div className="flex min-w-0 flex-1 flex-col gap-0.5">
        <p className="text-base font-bold">{rituel.nom}</p>
        <p className="text-sm text-muted-foreground">
          {libelleMoment(rituel.moment)}
          {duree}
        </p>
        {rituel.contenu && <p className="text-sm italic">{rituel.contenu}</p>}
      </div>
      <div className="flex gap-2">
        <Button type="button" variant="ghost" size="sm" icon={<Pencil aria-hidden="true" className="size-4" />} onClick={onEdit}>
          {t('reglages.common.edit')}
        </Button>
        <Button type="button" variant="ghost" size="sm" icon={<Trash2 aria-hidden="true" className="size-4" />} onClick={onDelete}>
          {t('reglages.common.delete')}
        </Button>
      </div>
    </Card>
  );
}
