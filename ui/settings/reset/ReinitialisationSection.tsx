// Settings section "réinitialiser": offer a backup, pick the categories to erase, confirm, erase
// them and reload the interface, which then starts afresh.
import { Download, RotateCcw } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../../app/i18n';
import {
  Button,
  Card,
  ConfirmDialog,
  Modal,
  ModalBody,
  ModalDescription,
  ModalFooter,
  ModalHeader,
  ModalTitle,
  SectionHeader,
  toast,
  useAction,
} from '../../app/kit';
import { BackupProgressLine, exportBackupZip, type BackupProgress } from '../../backup';
import { findLeftovers, removeLeftovers, type LeftoverRemoval, type Leftovers } from './leftovers';
import { RESET_CATEGORIES, resetCategories, type ResetCategoryId } from './resetCategories';

const RELOAD_DELAY_MS = 800;

function CheckRow(props: { id: string; label: string; description: string; checked: boolean; onChange: () => void }) {
  return (
    <label htmlFor={props.id} className="flex cursor-pointer items-start gap-3 rounded-2xl border p-3">
      <input
        id={props.id}
        type="checkbox"
        className="mt-1 size-5 accent-destructive"
        checked={props.checked}
        onChange={props.onChange}
      />
      <span className="flex flex-col">
        <span className="font-medium">{props.label}</span>
        <span className="text-sm text-muted-foreground">{props.description}</span>
      </span>
    </label>
  );
}

// Inline pieces only: the notice stands inside the confirmation's description paragraph.
function LeftoversNotice(props: {
  leftovers: Leftovers;
  removal: LeftoverRemoval;
  disabled: boolean;
  onChange: (change: Partial<LeftoverRemoval>) => void;
}) {
  const { t } = useTranslation();
  const { reports, copies } = props.leftovers;
  if (reports.files.length === 0 && copies.files.length === 0) return null;
  const option = (id: string, checked: boolean, label: string, onChange: (checked: boolean) => void) => (
    <label htmlFor={id} className="mt-1 flex cursor-pointer items-center gap-2 text-foreground">
      <input
        id={id}
        type="checkbox"
        className="size-4 accent-destructive"
        checked={checked}
        disabled={props.disabled}
        onChange={(e) => onChange(e.target.checked)}
      />
      {label}
    </label>
  );
  return (
    <span className="my-2 block rounded-xl border border-warning/60 bg-warning/5 p-3">
      <span className="block font-medium text-foreground">{t('reglages.reinit.restent_intro')}</span>
      {reports.files.length > 0 && (
        <span className="mt-2 block">
          <span className="block">{t('reglages.reinit.restent_pdf', { n: reports.files.length })}</span>
          <span className="block break-all font-mono text-sm">{reports.folder}</span>
          {reports.isDefault
            ? option('reset-remove-reports', props.removal.reports, t('reglages.reinit.supprimer_aussi_pdf'), (v) => props.onChange({ reports: v }))
            : <span className="block text-sm">{t('reglages.reinit.pdf_dossier_choisi')}</span>}
        </span>
      )}
      {copies.files.length > 0 && (
        <span className="mt-2 block">
          <span className="block">{t('reglages.reinit.restent_copies', { n: copies.files.length })}</span>
          <span className="block break-all font-mono text-sm">{copies.folder}</span>
          {option('reset-remove-copies', props.removal.copies, t('reglages.reinit.supprimer_aussi_copies'), (v) => props.onChange({ copies: v }))}
        </span>
      )}
    </span>
  );
}

export function ReinitialisationSection() {
  const { t } = useTranslation();
  const [progress, setProgress] = useState<BackupProgress | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<ResetCategoryId>>(new Set());
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [erasing, setErasing] = useState(false);
  const [leftovers, setLeftovers] = useState<Leftovers | null>(null);
  const [removal, setRemoval] = useState<LeftoverRemoval>({ reports: false, copies: false });

  const allSelected = selected.size === RESET_CATEGORIES.length;
  const ordered = RESET_CATEGORIES.filter((c) => selected.has(c.id));

  const [backup, backingUp] = useAction(
    { tag: 'ReinitialisationSection backup', errorKey: 'reglages.reinit.backup_error' },
    async () => {
      try {
        if (await exportBackupZip(undefined, setProgress)) toast.success(t('reglages.reinit.backup_success'));
      } finally {
        setProgress(null);
      }
    },
  );

  const toggle = (id: ResetCategoryId) =>
    setSelected((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const [runReset] = useAction(
    {
      tag: 'ReinitialisationSection reset',
      errorKey: 'reglages.reinit.reset_error',
      successKey: 'reglages.reinit.reset_success',
    },
    async (ids: ResetCategoryId[]) => {
      await resetCategories(ids);
      if (leftovers) await removeLeftovers(leftovers, removal);
    },
  );

  // Erasing the children leaves their report PDFs and the daily copies behind: the confirmation
  // says where, and offers to remove them too. When they cannot be looked for, she is told so.
  const [lookForLeftovers] = useAction(
    { tag: 'ReinitialisationSection leftovers', errorKey: 'reglages.reinit.leftovers_error', errorKind: 'warning' },
    async () => setLeftovers(await findLeftovers()),
  );
  const openConfirmation = () => {
    setLeftovers(null);
    setRemoval({ reports: false, copies: false });
    setConfirmOpen(true);
    if (selected.has('enfants')) void lookForLeftovers();
  };

  const erase = async () => {
    setErasing(true);
    const outcome = await runReset([...selected]);
    if (outcome.ok) {
      // The dialogs stay busy until the reload replaces the page.
      setTimeout(() => window.location.reload(), RELOAD_DELAY_MS);
    } else {
      setErasing(false);
      setConfirmOpen(false);
    }
  };

  return (
    <div className="flex flex-col gap-6">
      <SectionHeader
        icon={<RotateCcw aria-hidden="true" className="size-7" />}
        title={t('reglages.reinit.title')}
        description={
          <>
            {t('reglages.reinit.description_prefix')} <strong>{t('reglages.reinit.description_strong')}</strong>{' '}
            {t('reglages.reinit.description_suffix')}
          </>
        }
      />

      <Card className="flex flex-col gap-3">
        <h3 className="text-xl font-semibold">{t('reglages.reinit.backup_title')}</h3>
        <p className="text-base text-muted-foreground">{t('reglages.reinit.backup_description')}</p>
        <div>
          <Button icon={<Download aria-hidden="true" className="size-5" />} loading={backingUp} onClick={() => void backup()}>
            {t('reglages.reinit.backup_btn')}
          </Button>
        </div>
        {backingUp && <BackupProgressLine progress={progress} />}
      </Card>

      <Card className="flex flex-col gap-3">
        <h3 className="text-xl font-semibold">{t('reglages.reinit.picker_section_title')}</h3>
        <p className="text-base text-muted-foreground">{t('reglages.reinit.picker_section_description')}</p>
        <div>
          <Button
            variant="secondary"
            onClick={() => {
              setSelected(new Set());
              setPickerOpen(true);
            }}
          >
            {t('reglages.reinit.open_picker_btn')}
          </Button>
        </div>
      </Card>

      <Modal
        open={pickerOpen}
        onOpenChange={(open) => {
          if (!erasing) setPickerOpen(open);
        }}
        size="md"
      >
        <ModalHeader>
          <ModalTitle>{t('reglages.reinit.modal_title')}</ModalTitle>
          <ModalDescription>{t('reglages.reinit.modal_description')}</ModalDescription>
        </ModalHeader>
        <ModalBody className="flex flex-col gap-2">
          <CheckRow
            id="reset-tout"
            label={t('reglages.reinit.erase_all_label')}
            description={t('reglages.reinit.erase_all_description')}
            checked={allSelected}
            onChange={() => setSelected(allSelected ? new Set() : new Set(RESET_CATEGORIES.map((c) => c.id)))}
          />
          {RESET_CATEGORIES.map((c) => (
            <CheckRow
              key={c.id}
              id={`reset-cat-${c.id}`}
              label={t(c.labelKey)}
              description={t(c.descriptionKey)}
              checked={selected.has(c.id)}
              onChange={() => toggle(c.id)}
            />
          ))}
        </ModalBody>
        <ModalFooter>
          <Button variant="ghost" disabled={erasing} onClick={() => setPickerOpen(false)}>
            {t('reglages.common.cancel')}
          </Button>
          <Button
            className="bg-destructive text-destructive-foreground hover:bg-destructive/90 active:bg-destructive/80"
            disabled={selected.size === 0}
            onClick={openConfirmation}
          >
            {t('reglages.reinit.erase_selection_btn')}
          </Button>
        </ModalFooter>
      </Modal>

      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={(open) => {
          if (!erasing) setConfirmOpen(open);
        }}
        title={t('reglages.reinit.confirm_title')}
        description={
          <>
            <span className="block">{t('reglages.reinit.confirm_list_intro')}</span>
            <span role="list" className="my-2 block">
              {ordered.map((c) => (
                <span role="listitem" key={c.id} className="block">
                  • {t(c.labelKey)}
                </span>
              ))}
            </span>
            {selected.has('profil') && <span className="block">{t('reglages.reinit.confirm_wizard_warning')}</span>}
            {leftovers && (
              <LeftoversNotice
                leftovers={leftovers}
                removal={removal}
                disabled={erasing}
                onChange={(change) => setRemoval((r) => ({ ...r, ...change }))}
              />
            )}
            <span className="block">
              {t('reglages.reinit.confirm_irreversible_prefix')}{' '}
              <strong>{t('reglages.reinit.confirm_irreversible_strong')}</strong>
              {t('reglages.reinit.confirm_irreversible_suffix')}
            </span>
          </>
        }
        confirmLabel={t('reglages.reinit.confirm_btn')}
        cancelLabel={t('reglages.common.cancel')}
        tone="danger"
        loading={erasing}
        onConfirm={erase}
      />
    </div>
  );
}
