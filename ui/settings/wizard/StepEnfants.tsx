// The wizard's children step: a quick list (first name and birth date only), with a small dialog
// to add or correct one and a confirmation before a deletion.
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from '../../app/i18n';
import {
  Button,
  ConfirmDialog,
  DateField,
  Input,
  Modal,
  ModalFooter,
  ModalHeader,
  ModalTitle,
  checkFields,
  useAction,
} from '../../app/kit';
import { ageEnfantTexte } from './ageEnfant';
import type { StepProps } from './steps';
import { WizardStep } from './WizardFrame';
import {
  addEnfantRapide,
  deleteEnfantRapide,
  listEnfantsRapides,
  updateEnfantRapide,
  type EnfantRapide,
} from './wizardRepo';

export function StepEnfants({ nav }: StepProps) {
  const { t } = useTranslation();
  const [enfants, setEnfants] = useState<EnfantRapide[]>([]);
  // null: closed; 'new': adding; a child: editing it.
  const [dialog, setDialog] = useState<EnfantRapide | 'new' | null>(null);
  const [aSupprimer, setASupprimer] = useState<EnfantRapide | null>(null);
  const [runReload] = useAction({ tag: 'wizard children read', errorKey: 'wizard.enfants.loadError' }, async () =>
    setEnfants(await listEnfantsRapides()),
  );
  const reload = useCallback(async () => {
    await runReload();
  }, [runReload]);
  const [runDelete, suppression] = useAction(
    { tag: 'wizard child delete', errorKey: 'wizard.enfants.deleteError' },
    async (enfant: EnfantRapide) => {
      await deleteEnfantRapide(enfant.id);
      await reload();
      setASupprimer(null);
    },
  );

  useEffect(() => {
    void reload();
  }, [reload]);

  async function supprimer() {
    if (aSupprimer) await runDelete(aSupprimer);
  }

  const today = new Date();
  return (
    <WizardStep
      title={t('wizard.enfants.title')}
      subtitle={t('wizard.enfants.subtitle')}
      onBack={() => void nav.back()}
      onNext={() => void nav.next()}
      // With no child yet, going on reads as leaving this for later.
      nextLabel={enfants.length === 0 ? t('wizard.enfants.skipPrev') : undefined}
    >
      <ul className="flex flex-col gap-3">
        {enfants.map((enfant) => (
          <li key={enfant.id} className="flex items-center gap-4 rounded-2xl border bg-card p-4 shadow-soft">
            <span
              aria-hidden="true"
              className="flex size-12 shrink-0 items-center justify-center rounded-full bg-primary/15 text-lg font-bold text-primary"
            >
              {enfant.prenom.charAt(0).toLocaleUpperCase()}
            </span>
            <div className="flex min-w-0 flex-1 flex-col">
              <span className="truncate text-base font-semibold">{enfant.prenom}</span>
              <span className="text-sm text-muted-foreground">{ageEnfantTexte(enfant.date_naissance, today, t)}</span>
            </div>
            <Button
              type="button"
              variant="ghost"
              size="sm"
              icon={<Pencil aria-hidden="true" className="size-4" />}
              aria-label={t('wizard.enfants.editAriaLabel', { prenom: enfant.prenom })}
              onClick={() => setDialog(enfant)}
            >
              {t('wizard.enfants.edit')}
            </Button>
            <Button
              type="button"
              variant="ghost"
              size="sm"
              icon={<Trash2 aria-hidden="true" className="size-4" />}
              aria-label={t('wizard.enfants.deleteAriaLabel', { prenom: enfant.prenom })}
              onClick={() => setASupprimer(enfant)}
            >
              {t('wizard.enfants.delete')}
            </Button>
          </li>
        ))}
      </ul>
      <Button
        type="button"
        variant="secondary"
        className="w-full"
        icon={<Plus aria-hidden="true" className="size-5" />}
        onClick={() => setDialog('new')}
      >
        {t('wizard.enfants.addChild')}
      </Button>
      <EnfantRapideDialog
        enfant={dialog}
        onClose={() => setDialog(null)}
        onSaved={async () => {
          await reload();
          setDialog(null);
        }}
      />
      <ConfirmDialog
        open={aSupprimer !== null}
        onOpenChange={(open) => {
          if (!open) setASupprimer(null);
        }}
        tone="danger"
        title={t('wizard.enfants.confirmDeleteTitle', { prenom: aSupprimer?.prenom ?? '' })}
        description={t('wizard.enfants.confirmDeleteDesc')}
        confirmLabel={t('wizard.enfants.confirmDeleteYes')}
        cancelLabel={t('wizard.enfants.confirmDeleteCancel')}
        loading={suppression}
        onConfirm={() => void supprimer()}
      />
    </WizardStep>
  );
}

interface EnfantRapideDialogProps {
  /** null: closed; 'new': an empty form; a child: its values. */
  enfant: EnfantRapide | 'new' | null;
  onClose: () => void;
  onSaved: () => Promise<void>;
}

function EnfantRapideDialog({ enfant, onClose, onSaved }: EnfantRapideDialogProps) {
  const { t } = useTranslation();
  const [prenom, setPrenom] = useState('');
  const [dateNaissance, setDateNaissance] = useState('');
  // On failure the dialog stays open with what was typed.
  const [runSave, saving] = useAction(
    { tag: 'wizard child save', errorKey: 'wizard.enfants.saveError' },
    async (date: string | null) => {
      if (editing) await updateEnfantRapide(editing.id, prenom, date);
      else await addEnfantRapide(prenom, date);
      await onSaved();
    },
  );
  const editing = enfant !== null && enfant !== 'new' ? enfant : null;

  // Each opening starts from the child's values, or from empty fields.
  useEffect(() => {
    if (enfant === null) return;
    setPrenom(editing?.prenom ?? '');
    setDateNaissance(editing?.date_naissance ?? '');
  }, [enfant, editing]);

  async function save() {
    await runSave(dateNaissance === '' ? null : dateNaissance);
  }

  return (
    <Modal
      open={enfant !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      size="sm"
      dirty={prenom !== (editing?.prenom ?? '') || dateNaissance !== (editing?.date_naissance ?? '')}
    >
      <form
        noValidate
        className="flex flex-col"
        onSubmit={(e) => {
          e.preventDefault();
          if (!checkFields(e.currentTarget)) return;
          if (prenom.trim() !== '' && !saving) void save();
        }}
      >
        <ModalHeader>
          <ModalTitle>{t(editing ? 'wizard.enfants.modalTitleEdit' : 'wizard.enfants.modalTitleAdd')}</ModalTitle>
        </ModalHeader>
        <div className="flex flex-col gap-4">
          <Input
            label={t('wizard.enfants.fieldPrenom')}
            placeholder={t('wizard.enfants.fieldPrenomPlaceholder')}
            autoFocus
            value={prenom}
            onChange={(e) => setPrenom(e.target.value)}
          />
          <DateField
            label={t('wizard.enfants.fieldDateNaissance')}
            value={dateNaissance}
            onValueChange={setDateNaissance}
          />
        </div>
        <ModalFooter>
          <Button type="button" variant="ghost" onClick={onClose} disabled={saving}>
            {t('wizard.enfants.modalCancel')}
          </Button>
          <Button type="submit" disabled={prenom.trim() === ''} loading={saving}>
            {t(editing ? 'wizard.enfants.modalSave' : 'wizard.enfants.modalAdd')}
          </Button>
        </ModalFooter>
      </form>
    </Modal>
  );
}
