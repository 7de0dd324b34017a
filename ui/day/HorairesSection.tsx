// Settings section "mes horaires": the day profiles and their slots on a timeline. Every change
// is written at once and followed by a fresh listing, so the screen shows what is stored. The
// active profile is the screen's own choice; the next opening starts from the default again.
import { useCallback, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { ConfirmDialog, toast, useAction, useLoad } from '../app/kit';
import { HorairesLegende } from './HorairesLegende';
import { HorairesTimeline } from './HorairesTimeline';
import { PlageFormModal, type PlageValeurs } from './PlageFormModal';
import { ensureDefaultProfil } from './profilParDefaut';
import { ProfilNameModal } from './ProfilNameModal';
import { ProfilSelector } from './ProfilSelector';
import {
  createPlage,
  createProfilJourneeWithPlages,
  deletePlage,
  deleteProfilJournee,
  listPlages,
  listProfilsJournee,
  renameProfilJournee,
  updatePlage,
  type Plage,
  type ProfilJournee,
} from './profilsJournee';

// What a dialog's save is rejected with when the write failed: the dialog then stays open with
// what was typed (the user has been told by the action's own message).
const NOT_SAVED = 'not saved';

type NameDialog = { mode: 'none' } | { mode: 'create' } | { mode: 'rename'; profil: ProfilJournee };

export function HorairesSection() {
  const { t } = useTranslation();
  const [profils, setProfils] = useState<ProfilJournee[]>([]);
  const [activeProfilId, setActiveProfilId] = useState<number | null>(null);
  const [plages, setPlages] = useState<Plage[]>([]);
  const [editingPlage, setEditingPlage] = useState<Plage | null>(null);
  const [plageFormOpen, setPlageFormOpen] = useState(false);
  const [nameDialog, setNameDialog] = useState<NameDialog>({ mode: 'none' });
  const [deleteConfirmOpen, setDeleteConfirmOpen] = useState(false);

  const reloadProfils = useCallback(async (requestedId?: number) => {
    const listed = await listProfilsJournee();
    setProfils(listed);
    const active = listed.find((p) => p.id === requestedId) ?? listed.find((p) => p.is_default) ?? listed[0];
    setActiveProfilId(active?.id ?? null);
    setPlages(active ? await listPlages(active.id) : []);
  }, []);

  // Once per opening: a change of language must not build and list again.
  const { loading } = useLoad(
    async () => {
      await ensureDefaultProfil();
      await reloadProfils();
    },
    [reloadProfils],
    { tag: 'HorairesSection load', errorKey: 'reglages.horaires.toast.load.error' },
  );

  const activeProfil = profils.find((p) => p.id === activeProfilId) ?? null;

  const [changeProfil] = useAction(
    { tag: 'HorairesSection load', errorKey: 'reglages.horaires.toast.load.error' },
    (id: number) => reloadProfils(id),
  );

  const [nameProfil] = useAction(
    { tag: 'HorairesSection profil mutation', errorKey: 'reglages.horaires.toast.save.error' },
    async (name: string) => {
      if (nameDialog.mode === 'rename') {
        await renameProfilJournee(nameDialog.profil.id, name);
        toast.success(t('reglages.horaires.toast.profil.renamed'));
        await reloadProfils(nameDialog.profil.id);
      } else {
        const id = await createProfilJourneeWithPlages(name, activeProfilId);
        toast.success(t('reglages.horaires.toast.profil.created'));
        await reloadProfils(id);
      }
    },
  );

  async function confirmName(name: string) {
    if (!(await nameProfil(name)).ok) throw new Error(NOT_SAVED);
  }

  const [deleteProfil] = useAction(
    { tag: 'HorairesSection delete profil', errorKey: 'reglages.horaires.toast.delete.error' },
    async (id: number) => {
      await deleteProfilJournee(id);
      toast.success(t('reglages.horaires.toast.profil.deleted'));
      await reloadProfils();
    },
  );

  async function confirmDeleteProfil() {
    if (activeProfilId === null) return;
    await deleteProfil(activeProfilId);
    setDeleteConfirmOpen(false);
  }

  const [writePlage] = useAction(
    { tag: 'HorairesSection save plage', errorKey: 'reglages.horaires.toast.save.error' },
    async (valeurs: PlageValeurs, profilId: number) => {
      if (editingPlage) {
        await updatePlage(editingPlage.id, valeurs);
        toast.success(t('reglages.horaires.toast.plage.updated'));
      } else {
        await createPlage({ ...valeurs, profil_id: profilId });
        toast.success(t('reglages.horaires.toast.plage.added'));
      }
    },
  );

  async function savePlage(valeurs: PlageValeurs) {
    if (activeProfilId === null) return;
    if (!(await writePlage(valeurs, activeProfilId)).ok) throw new Error(NOT_SAVED);
    await refreshPlages(activeProfilId);
  }

  const [erasePlage] = useAction(
    { tag: 'HorairesSection delete plage', errorKey: 'reglages.horaires.toast.delete.error' },
    async (id: number) => {
      await deletePlage(id);
      toast.success(t('reglages.horaires.toast.plage.deleted'));
    },
  );

  async function removePlage() {
    if (activeProfilId === null || !editingPlage) return;
    if (!(await erasePlage(editingPlage.id)).ok) throw new Error(NOT_SAVED);
    await refreshPlages(activeProfilId);
  }

  // The write is done: a failed listing is reported, but it does not keep the form open.
  const [refreshPlages] = useAction(
    { tag: 'HorairesSection load', errorKey: 'reglages.horaires.toast.load.error' },
    async (profilId: number) => setPlages(await listPlages(profilId)),
  );

  function openPlageForm(plage: Plage | null) {
    setEditingPlage(plage);
    setPlageFormOpen(true);
  }

  if (loading) return <p className="text-base text-muted-foreground">{t('reglages.horaires.loading')}</p>;
  if (activeProfilId === null) return <p className="text-base text-muted-foreground">{t('reglages.horaires.empty')}</p>;

  return (
    <div className="flex flex-col gap-6">
      <ProfilSelector
        profils={profils}
        activeProfilId={activeProfilId}
        onChangeProfil={(id) => void changeProfil(id)}
        onCreate={() => setNameDialog({ mode: 'create' })}
        onRename={() => activeProfil && setNameDialog({ mode: 'rename', profil: activeProfil })}
        onDelete={() => setDeleteConfirmOpen(true)}
      />
      <HorairesTimeline plages={plages} onPlageClick={openPlageForm} onAddPlage={() => openPlageForm(null)} />
      <HorairesLegende />
      <PlageFormModal
        open={plageFormOpen}
        onOpenChange={setPlageFormOpen}
        plage={editingPlage}
        onSave={savePlage}
        onDelete={editingPlage ? removePlage : undefined}
      />
      <ProfilNameModal
        open={nameDialog.mode !== 'none'}
        onOpenChange={(open) => {
          if (!open) setNameDialog({ mode: 'none' });
        }}
        initialName={nameDialog.mode === 'rename' ? nameDialog.profil.nom : ''}
        title={t(nameDialog.mode === 'rename' ? 'reglages.horaires.profil.rename.title' : 'reglages.horaires.profil.create.title')}
        confirmLabel={t(
          nameDialog.mode === 'rename' ? 'reglages.horaires.profil.rename.confirm' : 'reglages.horaires.profil.create.confirm',
        )}
        onConfirm={confirmName}
      />
      <ConfirmDialog
        open={deleteConfirmOpen}
        onOpenChange={setDeleteConfirmOpen}
        tone="danger"
        title={t('reglages.horaires.profil.delete.title', { nom: activeProfil?.nom ?? '' })}
        description={t('reglages.horaires.profil.delete.description')}
        confirmLabel={t('reglages.horaires.profil.delete.confirm')}
        cancelLabel={t('reglages.horaires.profil.delete.cancel')}
        onConfirm={() => void confirmDeleteProfil()}
      />
    </div>
  );
}
