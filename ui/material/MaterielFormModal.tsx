import { Camera, FileImage, ImageIcon, Sparkles, Trash2, Type } from 'lucide-react';
import { useCallback, useEffect, useId, useState, type ChangeEvent, type ReactNode } from 'react';
import { Link } from 'react-router';
import type { MaterialSuggestion } from '../ai';
import { useTranslation } from '../app/i18n';
import {
  Button,
  ConfirmDialog,
  Input,
  Modal,
  ModalFooter,
  ModalHeader,
  ModalScrollBody,
  ModalTitle,
  Textarea,
  isNonBlank,
  parseIntOrNull,
  toast,
  useAction,
} from '../app/kit';
import { CameraCaptureModal, deletePhoto, importPhoto, usePhotoSrc } from '../photos';
import { applySuggestion } from './aiSuggestion';
import { CategoriePicker } from './CategoriePicker';
import { FilterChip } from './FilterChip';
import { LIEUX, type Lieu, type Materiel, type MaterielInput } from './materiel';
import { createMateriel, deleteMateriel, updateMateriel } from './materielRepo';
import { useThemesMaterielStore } from './stores';
import { themeDisplayName } from './themeName';
import { useMaterielAiSuggestion } from './useMaterielAiSuggestion';

interface FormValues {
  nom: string;
  themes: string[];
  categories: string[];
  ageText: string;
  lieu: Lieu | null;
  notes: string;
  photoPath: string | null;
}

function initialValues(materiel: Materiel | null | undefined): FormValues {
  return {
    nom: materiel?.nom ?? '',
    themes: materiel ? [...materiel.themes] : [],
    categories: materiel ? [...materiel.categories] : [],
    ageText: materiel?.age_min_mois == null ? '' : String(Math.trunc(materiel.age_min_mois)),
    lieu: materiel?.lieu ?? null,
    notes: materiel?.notes ?? '',
    photoPath: materiel?.photo_path ?? null,
  };
}

function toInput(values: FormValues): MaterielInput {
  return {
    nom: values.nom,
    photo_path: values.photoPath,
    themes: values.themes,
    categories: values.categories,
    age_min_mois: parseIntOrNull(values.ageText),
    lieu: values.lieu,
    notes: values.notes === '' ? null : values.notes,
  };
}

/** The list with the id added at the end, or without it when it was there. */
function toggledId(ids: readonly string[], id: string): string[] {
  return ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id];
}

export interface MaterielFormModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The material to edit; none to add a new one. */
  materiel?: Materiel | null;
  /** Awaited after a save or a delete (the owner reloads its data). */
  onSaved: () => Promise<void> | void;
}

/** Adds a material in two steps (photo, details), or edits and deletes one. */
export function MaterielFormModal({ open, onOpenChange, materiel, onSaved }: MaterielFormModalProps) {
  const { t, i18n } = useTranslation();
  const themes = useThemesMaterielStore((state) => state.themes);
  const [step, setStep] = useState<1 | 2>(1);
  const [values, setValues] = useState<FormValues>(() => initialValues(materiel));
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [cameraOpen, setCameraOpen] = useState(false);

  // Every opening starts afresh from the record: editing at the details, adding at the photo.
  useEffect(() => {
    if (!open) return;
    setStep(materiel ? 2 : 1);
    setValues(initialValues(materiel));
    setConfirmDelete(false);
  }, [open, materiel]);
  const preview = usePhotoSrc(values.photoPath);
  const dirty = JSON.stringify(values) !== JSON.stringify(initialValues(materiel));

  const apply = useCallback(
    (answer: MaterialSuggestion, fromPhoto: boolean) =>
      setValues((v) => ({ ...v, ...applySuggestion(v, answer, themes, fromPhoto) })),
    [themes],
  );
  const ai = useMaterielAiSuggestion({
    open,
    nom: values.nom,
    photoPath: values.photoPath,
    lang: i18n.resolvedLanguage,
    apply,
  });

  const set = <K extends keyof FormValues>(key: K, value: FormValues[K]) => setValues((v) => ({ ...v, [key]: value }));

  const [takePhoto] = useAction(
    { tag: 'MaterielFormModal photo import', errorKey: 'materiel.form.photo.import.error' },
    async (file: Blob) => {
      const path = await importPhoto(file);
      setValues((v) => ({ ...v, photoPath: path }));
      setStep(2);
    },
  );

  const [store, storing] = useAction({ tag: 'MaterielFormModal save', errorKey: 'materiel.form.save.error' }, async () => {
    const input = toInput(values);
    const nom = values.nom.trim();
    if (materiel) {
      await updateMateriel(materiel.id, input);
      toast.success(t('materiel.form.save.updated', { nom }));
    } else {
      await createMateriel(input);
      toast.success(t('materiel.form.save.created', { nom }));
    }
    await onSaved();
    onOpenChange(false);
  });

  const [erase, erasing] = useAction(
    { tag: 'MaterielFormModal delete', errorKey: 'materiel.form.delete.error' },
    async (item: Materiel) => {
      await deleteMateriel(item.id);
      // Only a file of the photos folder is removed; a picture held as data has no file.
      await deletePhoto(item.photo_path);
      toast.success(t('materiel.form.delete.success', { nom: item.nom }));
      await onSaved();
      onOpenChange(false);
    },
  );
  const saving = storing || erasing;

  async function save() {
    if (!isNonBlank(values.nom)) {
      toast.error(t('materiel.form.save.name.required'));
      return;
    }
    await store();
  }

  async function remove() {
    if (!materiel) return;
    await erase(materiel);
    setConfirmDelete(false);
  }

  const title = materiel ? (
    t('materiel.form.title.edit', { nom: materiel.nom })
  ) : (
    <>
      {t('materiel.form.title.create')}{' '}
      <span className="text-base font-normal text-muted-foreground">{t('materiel.form.step', { step })}</span>
    </>
  );

  return (
    <>
      <Modal open={open} onOpenChange={onOpenChange} size="md" dirty={dirty}>
        <ModalHeader>
          <ModalTitle>{title}</ModalTitle>
        </ModalHeader>
        <ModalScrollBody>
          {step === 1 ? (
            <MaterielPhotoStep onCamera={() => setCameraOpen(true)} onFile={takePhoto} onSkip={() => setStep(2)} />
          ) : (
            <MaterielDetailsStep values={values} set={set} preview={preview} ai={ai} />
          )}
        </ModalScrollBody>
        <ModalFooter>
          {step === 1 ? (
            <Button type="button" variant="ghost" onClick={() => onOpenChange(false)}>
              {t('materiel.form.cancel')}
            </Button>
          ) : (
            <>
              {materiel ? (
                <Button
                  type="button"
                  variant="ghost"
                  className="mr-auto text-destructive hover:bg-destructive/10"
                  icon={<Trash2 aria-hidden="true" className="size-4" />}
                  disabled={saving}
                  onClick={() => setConfirmDelete(true)}
                >
                  {t('materiel.form.delete')}
                </Button>
              ) : (
                <Button type="button" variant="ghost" className="mr-auto" disabled={saving} onClick={() => setStep(1)}>
                  {t('materiel.form.previous')}
                </Button>
              )}
              <Button type="button" variant="ghost" disabled={saving} onClick={() => onOpenChange(false)}>
                {t('materiel.form.cancel')}
              </Button>
              <Button type="button" loading={saving} onClick={() => void save()}>
                {t('materiel.form.save')}
              </Button>
            </>
          )}
        </ModalFooter>
      </Modal>
      <CameraCaptureModal open={cameraOpen} onOpenChange={setCameraOpen} onCapture={(file) => void takePhoto(file)} />
      {materiel && (
        <ConfirmDialog
          open={confirmDelete}
          onOpenChange={setConfirmDelete}
          tone="danger"
          title={t('materiel.form.delete.confirm.title', { nom: materiel.nom })}
          description={t('materiel.form.delete.confirm.description')}
          confirmLabel={t('materiel.form.delete.confirm.ok')}
          cancelLabel={t('materiel.form.cancel')}
          loading={saving}
          onConfirm={() => void remove()}
        />
      )}
    </>
  );
}

interface PhotoStepProps {
  onCamera: () => void;
  onFile: (file: File) => void;
  onSkip: () => void;
}

function OptionContent({ icon, title, hint }: { icon: ReactNode; title: string; hint: string }) {
  return (
    <>
      <span className="flex size-12 shrink-0 items-center justify-center rounded-xl bg-primary/10 text-primary">{icon}</span>
      <span className="flex flex-col">
        <span className="font-semibold">{title}</span>
        <span className="text-sm text-muted-foreground">{hint}</span>
      </span>
    </>
  );
}

const OPTION =
  'flex w-full cursor-pointer items-center gap-4 rounded-2xl border-2 border-input bg-card p-4 text-left hover:bg-muted ' +
  'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-within:ring-2 focus-within:ring-ring';

/** The first step of adding: the webcam, a picture file, or no photo at all. */
function MaterielPhotoStep({ onCamera, onFile, onSkip }: PhotoStepProps) {
  const { t } = useTranslation();
  const fileId = useId();

  function choose(event: ChangeEvent<HTMLInputElement>) {
    const input = event.currentTarget;
    const file = input.files?.[0];
    // Emptied at once, so the same file can be chosen again.
    input.value = '';
    if (file) onFile(file);
  }

  return (
    <div className="flex flex-col gap-3 pb-1">
      <button type="button" className={OPTION} onClick={onCamera}>
        <OptionContent
          icon={<Camera aria-hidden="true" className="size-6" />}
          title={t('materiel.form.step1.take.title')}
          hint={t('materiel.form.step1.take.hint')}
        />
      </button>
      <label htmlFor={fileId} className={OPTION}>
        <OptionContent
          icon={<FileImage aria-hidden="true" className="size-6" />}
          title={t('materiel.form.step1.pick.title')}
          hint={t('materiel.form.step1.pick.hint')}
        />
        <input id={fileId} type="file" accept="image/*" className="sr-only" onChange={choose} />
      </label>
      <button type="button" className={OPTION} onClick={onSkip}>
        <OptionContent
          icon={<Type aria-hidden="true" className="size-6" />}
          title={t('materiel.form.step1.skip.title')}
          hint={t('materiel.form.step1.skip.hint')}
        />
      </button>
    </div>
  );
}

interface DetailsStepProps {
  values: FormValues;
  set: <K extends keyof FormValues>(key: K, value: FormValues[K]) => void;
  preview: string | null;
  ai: ReturnType<typeof useMaterielAiSuggestion>;
}

/** The material's fields, with the AI suggestions and the category picker. */
function MaterielDetailsStep({ values, set, preview, ai }: DetailsStepProps) {
  const { t } = useTranslation();
  const themes = useThemesMaterielStore((state) => state.themes);
  const hasPhoto = values.photoPath !== null;

  return (
    <div className="flex flex-col gap-5 pb-1">
      {preview && (
        <img src={preview} alt={t('materiel.form.photo.preview.alt')} className="size-32 rounded-2xl border object-cover" />
      )}
      <Input
        label={t('materiel.form.name.label')}
        placeholder={t('materiel.form.name.placeholder')}
        value={values.nom}
        onChange={(e) => set('nom', e.target.value)}
        autoFocus
      />
      <AiArea values={values} ai={ai} hasPhoto={hasPhoto} />
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-2 text-sm font-medium">{t('materiel.form.themes.label')}</legend>
        <div className="flex flex-wrap gap-2">
          {themes.map((theme) => (
            <FilterChip
              key={theme.id}
              active={values.themes.includes(theme.id)}
              dotColor={theme.color}
              onClick={() => set('themes', toggledId(values.themes, theme.id))}
            >
              {themeDisplayName(theme, t)}
            </FilterChip>
          ))}
        </div>
      </fieldset>
      <section className="flex flex-col gap-2">
        <div className="flex items-center justify-between">
          <h3 className="text-sm font-medium">{t('materiel.form.categories.label')}</h3>
          {values.categories.length > 0 && (
            <span className="text-sm text-muted-foreground">
              {t('materiel.form.categories.count', { n: values.categories.length })}
            </span>
          )}
        </div>
        <CategoriePicker
          selected={new Set(values.categories)}
          onToggle={(id) => set('categories', toggledId(values.categories, id))}
        />
      </section>
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <Input
          type="number"
          min={6}
          max={60}
          label={t('materiel.form.age.label')}
          placeholder={t('materiel.form.age.placeholder')}
          value={values.ageText}
          onChange={(e) => set('ageText', e.target.value)}
        />
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-2 text-sm font-medium">{t('materiel.form.lieu.label')}</legend>
          <div className="flex flex-wrap gap-2">
            {LIEUX.map((lieu) => (
              <FilterChip key={lieu} active={values.lieu === lieu} onClick={() => set('lieu', lieu)}>
                {t(`common.lieu.${lieu}`)}
              </FilterChip>
            ))}
          </div>
        </fieldset>
      </div>
      <Textarea
        label={t('materiel.form.notes.label')}
        placeholder={t('materiel.form.notes.placeholder')}
        value={values.notes}
        onChange={(e) => set('notes', e.target.value)}
      />
    </div>
  );
}

/** Where to set the AI key, with the way there: the sentence around a link to the key's settings. */
function AiKeyHint() {
  const { t } = useTranslation();
  const mark = '\u0001';
  const [before, after = ''] = t('materiel.form.ai.no.key', { lien: mark }).split(mark);
  return (
    <p className="text-sm text-muted-foreground">
      {before}
      <Link to="/reglages/cle-api" className="font-medium text-primary underline underline-offset-2">
        {t('materiel.form.ai.no.key_link')}
      </Link>
      {after}
    </p>
  );
}

function AiArea({ values, ai, hasPhoto }: { values: FormValues; ai: DetailsStepProps['ai']; hasPhoto: boolean }) {
  const { t } = useTranslation();
  if (!ai.available) return <AiKeyHint />;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap gap-2">
        {hasPhoto && (
          <Button
            type="button"
            variant="secondary"
            size="sm"
            loading={ai.running}
            icon={<ImageIcon aria-hidden="true" className="size-4" />}
            onClick={() => void ai.suggestFromPhoto()}
          >
            {t('materiel.form.ai.suggest.photo')}
          </Button>
        )}
        <Button
          type="button"
          variant="secondary"
          size="sm"
          loading={ai.running}
          disabled={!isNonBlank(values.nom)}
          icon={<Sparkles aria-hidden="true" className="size-4" />}
          onClick={() => void ai.suggestFromName()}
        >
          {t('materiel.form.ai.suggest.name')}
        </Button>
      </div>
      <p className="text-sm text-muted-foreground">
        {hasPhoto ? t('materiel.form.ai.hint.photo') : t('materiel.form.ai.hint.name')}
      </p>
      {ai.justification && (
        <p className="flex gap-2 rounded-xl bg-primary/10 p-3 text-sm">
          <Sparkles aria-hidden="true" className="mt-0.5 size-4 shrink-0 text-primary" />
          <span>
            {ai.justification} {t('materiel.form.ai.justification.suffix')}
          </span>
        </p>
      )}
    </div>
  );
}
