import { Trash2 } from 'lucide-react';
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
  checkFields,
  toast,
} from '../app/kit';
import { CaseACocher } from './CaseACocher';
import { ChampHeure } from './ChampHeure';
import { estHeureComplete, toMinutes } from './heures';
import { PLAGE_TYPES } from './plageTypes';
import type { Plage, PlageAModifier } from './profilsJournee';

export type PlageValeurs = Required<PlageAModifier>;

/** The values of the form when a slot is added. */
export const PLAGE_VIDE: Readonly<PlageValeurs> = Object.freeze({
  nom: '',
  type: 'activite_dirigee',
  heure_debut: '09:00',
  heure_fin: '10:00',
  contenu: null,
  est_protegee: false,
});

const DUREE_MIN_MINUTES = 5;

/** The translation key of the first reason the values cannot be saved, or null when they can. */
export function refusPlage(valeurs: PlageValeurs): string | null {
  if (valeurs.nom.trim() === '') return 'reglages.horaires.plage.validate.nom.required';
  // A cleared field would be stored as an empty time, read later as midnight.
  if (!estHeureComplete(valeurs.heure_debut) || !estHeureComplete(valeurs.heure_fin)) {
    return 'reglages.horaires.plage.validate.heure.required';
  }
  const duree = toMinutes(valeurs.heure_fin) - toMinutes(valeurs.heure_debut);
  if (duree <= 0) return 'reglages.horaires.plage.validate.fin.invalid';
  if (duree < DUREE_MIN_MINUTES) return 'reglages.horaires.plage.validate.duree.min';
  return null;
}

function valeursOf(plage: Plage | null): PlageValeurs {
  if (!plage) return { ...PLAGE_VIDE };
  const { nom, type, heure_debut, heure_fin, contenu, est_protegee } = plage;
  return { nom, type, heure_debut, heure_fin, contenu, est_protegee };
}

export interface PlageFormModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The slot to edit, or null to add one. */
  plage: Plage | null;
  /** When it fails the form stays open with its values. */
  onSave: (valeurs: PlageValeurs) => Promise<void>;
  /** Given only when editing; when it fails the form stays open. */
  onDelete?: () => Promise<void>;
}

export function PlageFormModal({ open, onOpenChange, plage, onSave, onDelete }: PlageFormModalProps) {
  const { t } = useTranslation();
  const [valeurs, setValeurs] = useState<PlageValeurs>(() => valeursOf(plage));
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (open) setValeurs(valeursOf(plage));
  }, [open, plage]);

  const update = <K extends keyof PlageValeurs>(field: K, value: PlageValeurs[K]) =>
    setValeurs((current) => ({ ...current, [field]: value }));

  async function run(action: () => Promise<void>) {
    setBusy(true);
    try {
      await action();
      onOpenChange(false);
    } catch {
      // The section has told the user; the form keeps its values.
    } finally {
      setBusy(false);
    }
  }

  function save(dialog: Element | null) {
    if (!checkFields(dialog)) return;
    const refus = refusPlage(valeurs);
    if (refus) {
      toast.error(t(refus));
      return;
    }
    void run(() => onSave(valeurs));
  }

  const editing = plage !== null;
  const dirty = JSON.stringify(valeurs) !== JSON.stringify(valeursOf(plage));
  return (
    <Modal open={open} onOpenChange={onOpenChange} size="sm" dirty={dirty}>
      <ModalHeader>
        <ModalTitle>{t(editing ? 'reglages.horaires.plage.modal.title.edit' : 'reglages.horaires.plage.modal.title.add')}</ModalTitle>
      </ModalHeader>
      <ModalBody className="flex flex-col gap-4">
        <Input
          autoFocus
          label={t('reglages.horaires.plage.nom.label')}
          placeholder={t('reglages.horaires.plage.nom.placeholder')}
          value={valeurs.nom}
          onChange={(e) => update('nom', e.target.value)}
        />
        <SelectField label={t('reglages.horaires.plage.type.label')} value={valeurs.type} onValueChange={(v) => update('type', v)}>
          {PLAGE_TYPES.map((type) => (
            <SelectItem key={type} value={type}>
              {t(`reglages.plage_type.${type}`)}
            </SelectItem>
          ))}
        </SelectField>
        <div className="grid grid-cols-2 gap-4">
          <ChampHeure
            id="plage-heure-debut"
            label={t('reglages.horaires.plage.debut.label')}
            value={valeurs.heure_debut}
            onChange={(v) => update('heure_debut', v)}
          />
          <ChampHeure
            id="plage-heure-fin"
            label={t('reglages.horaires.plage.fin.label')}
            value={valeurs.heure_fin}
            onChange={(v) => update('heure_fin', v)}
          />
        </div>
        {/* Hidden for other kinds but kept in the values, so switching back brings it back. */}
        {valeurs.type === 'rituel' && (
          <Textarea
            label={t('reglages.horaires.plage.contenu.label')}
            placeholder={t('reglages.horaires.plage.contenu.placeholder')}
            value={valeurs.contenu ?? ''}
            onChange={(e) => update('contenu', e.target.value)}
          />
        )}
        <CaseACocher
          label={t('reglages.horaires.plage.protegee.label')}
          hint={t('reglages.horaires.plage.protegee.hint')}
          value={valeurs.est_protegee}
          onChange={(v) => update('est_protegee', v)}
        />
      </ModalBody>
      <ModalFooter>
        {editing && onDelete && (
          <Button
            type="button"
            variant="secondary"
            disabled={busy}
            className="mr-auto border-destructive text-destructive hover:bg-destructive/5 active:bg-destructive/10"
            icon={<Trash2 aria-hidden="true" className="size-5" />}
            onClick={() => void run(onDelete)}
          >
            {t('reglages.horaires.plage.btn.delete')}
          </Button>
        )}
        <Button type="button" variant="ghost" disabled={busy} onClick={() => onOpenChange(false)}>
          {t('reglages.horaires.plage.btn.cancel')}
        </Button>
        <Button type="button" loading={busy} onClick={(e) => save(e.currentTarget.closest('[role="dialog"]'))}>
          {t(editing ? 'reglages.horaires.plage.btn.save' : 'reglages.horaires.plage.btn.add')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
