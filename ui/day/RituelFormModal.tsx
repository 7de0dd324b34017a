import { useEffect, useState } from 'react';
import { useTranslation } from '../app/i18n';
import {
  Button,
  Input,
  Modal,
  ModalBody,
  ModalFooter,
  ModalHeader,
  ModalTitle,
  SelectField,
  SelectItem,
  Textarea,
  toast,
  useAction,
} from '../app/kit';
import { MOMENTS_RITUEL, RITUEL_VIDE, createRituel, updateRituel, type Rituel, type RituelValeurs } from './rituels';

export interface RituelFormModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The ritual to edit, or null to add one. */
  initial: Rituel | null;
  onSaved: () => void;
}

function valeursOf(rituel: Rituel | null): RituelValeurs {
  if (!rituel) return { ...RITUEL_VIDE };
  return { nom: rituel.nom, moment: rituel.moment, duree_min: rituel.duree_min, contenu: rituel.contenu };
}

export function RituelFormModal({ open, onOpenChange, initial, onSaved }: RituelFormModalProps) {
  const { t } = useTranslation();
  const [valeurs, setValeurs] = useState<RituelValeurs>(() => valeursOf(initial));

  useEffect(() => {
    if (open) setValeurs(valeursOf(initial));
  }, [open, initial]);

  const update = <K extends keyof RituelValeurs>(field: K, value: RituelValeurs[K]) =>
    setValeurs((current) => ({ ...current, [field]: value }));

  const [store, busy] = useAction({ tag: 'RituelsSection save', errorKey: 'reglages.rituels.form.save_error' }, async () => {
    if (initial) {
      await updateRituel(initial.id, valeurs);
      toast.success(t('reglages.rituels.form.updated_toast'));
    } else {
      await createRituel(valeurs);
      toast.success(t('reglages.rituels.form.created_toast'));
    }
    onSaved();
    onOpenChange(false);
  });

  async function save() {
    if (valeurs.nom.trim() === '') {
      toast.error(t('reglages.rituels.form.missing_nom'));
      return;
    }
    await store();
  }

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      size="sm"
      dirty={JSON.stringify(valeurs) !== JSON.stringify(valeursOf(initial))}
    >
      <ModalHeader>
        <ModalTitle>{t(initial ? 'reglages.rituels.form.edit_title' : 'reglages.rituels.form.create_title')}</ModalTitle>
      </ModalHeader>
      <ModalBody className="flex flex-col gap-4">
        <Input
          autoFocus
          label={t('reglages.rituels.form.nom_label')}
          placeholder={t('reglages.rituels.form.nom_placeholder')}
          value={valeurs.nom}
          onChange={(e) => update('nom', e.target.value)}
        />
        <SelectField label={t('reglages.rituels.form.moment_label')} value={valeurs.moment} onValueChange={(v) => update('moment', v)}>
          {MOMENTS_RITUEL.map((moment) => (
            <SelectItem key={moment.id} value={moment.id}>
              {moment.label}
            </SelectItem>
          ))}
        </SelectField>
        {/* The bounds guide the spinner only: a typed 90 is kept as it is. */}
        <Input
          type="number"
          min={1}
          max={60}
          label={t('reglages.rituels.form.duree_label')}
          placeholder={t('reglages.rituels.form.duree_placeholder')}
          value={valeurs.duree_min === null ? '' : String(valeurs.duree_min)}
          onChange={(e) => update('duree_min', e.target.value === '' ? null : Number(e.target.value))}
        />
        <Textarea
          label={t('reglages.rituels.form.contenu_label')}
          placeholder={t('reglages.rituels.form.contenu_placeholder')}
          value={valeurs.contenu ?? ''}
          onChange={(e) => update('contenu', e.target.value)}
        />
      </ModalBody>
      <ModalFooter>
        <Button type="button" variant="ghost" disabled={busy} onClick={() => onOpenChange(false)}>
          {t('reglages.common.cancel')}
        </Button>
        <Button type="button" loading={busy} onClick={() => void save()}>
          {t(initial ? 'reglages.common.save' : 'reglages.common.add')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
