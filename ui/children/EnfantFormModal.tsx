import { ImageIcon, Upload } from 'lucide-react';
import { useEffect, useId, useState, type ChangeEvent, type KeyboardEvent, type ReactNode } from 'react';
import { useTranslation } from '../app/i18n';
import {
  Button,
  EmailInput,
  Input,
  Modal,
  ModalFooter,
  ModalHeader,
  ModalScrollBody,
  ModalTitle,
  Textarea,
  buttonClasses,
  checkFields,
  cn,
  DateField,
  TimeField,
  toast,
  useAction,
} from '../app/kit';
import { ENFANT_TYPED_FIELDS, type DemiJournees, type Enfant, type EnfantInput, type EnfantTypedField, type Genre } from './enfant';
import { createEnfant, updateEnfant } from './enfantsRepo';
import { ligneAllergiesReconnues } from './allergiesReconnues';
import { PresenceEditor } from './PresenceEditor';
import type { Presence } from './presence';
import { deletePhoto, importPhoto, usePhotoSrc } from '../photos';

/** The largest picture the form takes in (it is reduced on import anyway). */
export const PHOTO_MAX_INPUT_BYTES = 5 * 1024 * 1024;

interface FormValues extends Record<EnfantTypedField, string> {
  prenom: string;
  genre: '' | Genre;
  photo_path: string | null;
  jours_presence: string[];
  demi_journees: DemiJournees;
}

const SEMAINE_OUVREE: Presence = { jours: ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'], demiJournees: {} };

function initialValues(enfant: Enfant | null | undefined, presence: Presence = SEMAINE_OUVREE): FormValues {
  const texts = Object.fromEntries(ENFANT_TYPED_FIELDS.map((f) => [f, enfant?.[f] ?? ''])) as Record<EnfantTypedField, string>;
  return {
    ...texts,
    prenom: enfant?.prenom ?? '',
    genre: enfant?.genre ?? '',
    photo_path: enfant?.photo_path ?? null,
    jours_presence: enfant ? enfant.jours_presence : presence.jours,
    demi_journees: enfant ? enfant.demi_journees : presence.demiJournees,
  };
}

function toInput(values: FormValues): EnfantInput {
  const texts = Object.fromEntries(ENFANT_TYPED_FIELDS.map((f) => [f, values[f] === '' ? null : values[f]])) as Record<
    EnfantTypedField,
    string | null
  >;
  return {
    ...texts,
    prenom: values.prenom,
    genre: values.genre === '' ? null : values.genre,
    photo_path: values.photo_path,
    jours_presence: values.jours_presence,
    demi_journees: values.demi_journees,
  };
}

export interface EnfantFormModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The child to edit; none to add a new one. */
  enfant?: Enfant | null;
  /** Awaited after a successful save (the owner reloads its data). */
  onSaved: () => Promise<void> | void;
  /** A new child's presence before anything is ticked; Monday to Friday when not given. */
  presenceParDefaut?: Presence;
}

const TEXT_INPUTS = new Set(['text', 'search', 'email', 'tel']);

/** The two-step dialog that adds a child or edits its main fields. */
export function EnfantFormModal({ open, onOpenChange, enfant, onSaved, presenceParDefaut }: EnfantFormModalProps) {
  const { t } = useTranslation();
  const [step, setStep] = useState<1 | 2>(1);
  const [values, setValues] = useState<FormValues>(() => initialValues(enfant, presenceParDefaut));
  const [photoChanged, setPhotoChanged] = useState(false);

  // Every opening starts again from step 1 with the record's values.
  useEffect(() => {
    if (!open) return;
    setStep(1);
    setValues(initialValues(enfant, presenceParDefaut));
    setPhotoChanged(false);
  }, [open, enfant, presenceParDefaut]);
  const preview = usePhotoSrc(values.photo_path);
  // Same fields in the same order on both sides, so the texts differ exactly when a value does.
  const dirty = JSON.stringify(values) !== JSON.stringify(initialValues(enfant, presenceParDefaut));

  const set = <K extends keyof FormValues>(key: K, value: FormValues[K]) =>
    setValues((v) => ({ ...v, [key]: value }));

  const [runImportPhoto] = useAction(
    { tag: 'EnfantFormModal photo import', errorKey: 'enfants.detail.photo_erreur' },
    async (file: File) => {
      const path = await importPhoto(file);
      setValues((v) => ({ ...v, photo_path: path }));
      setPhotoChanged(true);
    },
  );

  const [runSave, saving] = useAction(
    { tag: 'EnfantFormModal save', errorKey: 'enfants.detail.patch_erreur' },
    async (current: FormValues) => {
      const input = toInput(current);
      const prenom = current.prenom.trim();
      if (enfant) {
        const { demi_journees = {}, ...rest } = input;
        await updateEnfant(enfant.id, { ...rest, demi_journees });
        // The old file goes only once no record points at it any more.
        if (photoChanged && enfant.photo_path && enfant.photo_path !== input.photo_path) {
          await deletePhoto(enfant.photo_path);
        }
        toast.success(t('enfants.form.modifie_succes', { prenom }));
      } else {
        await createEnfant(input);
        toast.success(t('enfants.form.ajoute_succes', { prenom }));
      }
      await onSaved();
      onOpenChange(false);
    },
  );

  async function choosePhoto(event: ChangeEvent<HTMLInputElement>) {
    const input = event.currentTarget;
    const file = input.files?.[0];
    // Emptied at once, so the same file can be chosen again.
    input.value = '';
    if (!file) return;
    if (file.size > PHOTO_MAX_INPUT_BYTES) {
      toast.error(t('enfants.form.photo_trop_lourde'));
      return;
    }
    await runImportPhoto(file);
  }

  async function save(dialog: Element | null) {
    if (!checkFields(dialog)) return;
    if (values.prenom.trim() === '') {
      toast.error(t('enfants.form.prenom_manquant'));
      setStep(1);
      return;
    }
    await runSave(values);
  }

  const moveOn = (dialog: Element | null) => checkFields(dialog) && setStep(2);

  // Enter in a text field of the first step moves on, as the button does, once the first name
  // is there; buttons and the file picker keep their own Enter.
  function enterMovesOn(event: KeyboardEvent<HTMLDivElement>) {
    const field = event.target;
    if (event.key !== 'Enter' || event.nativeEvent.isComposing || !(field instanceof HTMLInputElement)) return;
    if (!TEXT_INPUTS.has(field.type) || values.prenom.trim() === '') return;
    event.preventDefault();
    moveOn(event.currentTarget.closest('[role="dialog"]'));
  }

  const optional = <span className="font-normal text-muted-foreground"> {t('enfants.form.optionnel')}</span>;
  const title = enfant ? t('enfants.form.titre_modifier', { prenom: enfant.prenom }) : t('enfants.form.titre_ajouter');

  return (
    <Modal open={open} onOpenChange={onOpenChange} size="md" dirty={dirty}>
      <ModalHeader>
        <ModalTitle>
          {title} <span className="text-base font-normal text-muted-foreground">{t('enfants.form.etape', { step })}</span>
        </ModalTitle>
      </ModalHeader>
      <ModalScrollBody onKeyDown={step === 1 ? enterMovesOn : undefined}>
        {step === 1 ? (
          <StepIdentity values={values} set={set} optional={optional} preview={preview} onPhoto={choosePhoto} />
        ) : (
          <StepDetails values={values} set={set} optional={optional} />
        )}
      </ModalScrollBody>
      <ModalFooter>
        {step === 1 ? (
          <>
            <Button type="button" variant="ghost" onClick={() => onOpenChange(false)}>
              {t('enfants.commun.annuler')}
            </Button>
            <Button type="button" onClick={(e) => moveOn(e.currentTarget.closest('[role="dialog"]'))}>
              {t('enfants.form.suivant')}
            </Button>
          </>
        ) : (
          <>
            <Button type="button" variant="ghost" disabled={saving} onClick={() => setStep(1)}>
              {t('enfants.form.precedent')}
            </Button>
            <Button type="button" loading={saving} onClick={(e) => void save(e.currentTarget.closest('[role="dialog"]'))}>
              {t('enfants.form.enregistrer')}
            </Button>
          </>
        )}
      </ModalFooter>
    </Modal>
  );
}

interface StepProps {
  values: FormValues;
  set: <K extends keyof FormValues>(key: K, value: FormValues[K]) => void;
  optional: ReactNode;
}

function StepIdentity({
  values,
  set,
  optional,
  preview,
  onPhoto,
}: StepProps & { preview: string | null; onPhoto: (event: ChangeEvent<HTMLInputElement>) => void }) {
  const { t } = useTranslation();
  const fileId = useId();
  const genres: Array<['' | Genre, string]> = [
    ['fille', t('enfants.form.genre_fille')],
    ['garcon', t('enfants.form.genre_garcon')],
    ['', t('enfants.form.genre_non_precise')],
  ];
  return (
    <div className="flex flex-col gap-5 pb-1">
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <Input
          label={t('enfants.form.prenom')}
          placeholder={t('enfants.form.prenom_placeholder')}
          value={values.prenom}
          onChange={(e) => set('prenom', e.target.value)}
          autoFocus
        />
        <Input
          label={
            <>
              {t('enfants.form.nom')}
              {optional}
            </>
          }
          value={values.nom}
          onChange={(e) => set('nom', e.target.value)}
        />
      </div>
      <DateField
        label={t('enfants.form.date_naissance')}
        value={values.date_naissance}
        onValueChange={(value) => set('date_naissance', value)}
      />
      <fieldset className="flex flex-col gap-2">
        <legend className="text-sm font-medium">
          {t('enfants.form.genre')}
          {optional}
        </legend>
        <p className="text-sm text-muted-foreground">{t('enfants.form.genre_description')}</p>
        <div className="flex flex-wrap gap-2">
          {genres.map(([value, label]) => (
            <button
              key={value || 'none'}
              type="button"
              aria-pressed={values.genre === value}
              onClick={() => set('genre', value)}
              className={cn(
                'h-10 rounded-xl border-2 px-4 text-sm font-semibold',
                'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2',
                values.genre === value ? 'border-primary bg-primary text-primary-foreground' : 'border-input bg-card hover:bg-muted',
              )}
            >
              {label}
            </button>
          ))}
        </div>
      </fieldset>
      <div className="flex items-center gap-4">
        <div
          className={cn(
            'flex size-20 shrink-0 items-center justify-center overflow-hidden rounded-2xl',
            preview ? 'border' : 'border-2 border-dashed border-input text-muted-foreground',
          )}
        >
          {preview ? (
            <img src={preview} alt={t('enfants.form.photo_apercu')} className="size-full object-cover" />
          ) : (
            <ImageIcon aria-hidden="true" className="size-8" />
          )}
        </div>
        <div className="flex flex-col gap-2">
          <span className="text-sm font-medium">
            {t('enfants.form.photo')}
            {optional}
          </span>
          <label htmlFor={fileId} className={cn(buttonClasses('secondary', 'sm'), 'cursor-pointer focus-within:ring-2 focus-within:ring-ring')}>
            <Upload aria-hidden="true" className="size-4" />
            {preview ? t('enfants.form.changer_photo') : t('enfants.form.choisir_photo')}
            <input id={fileId} type="file" accept="image/*" className="sr-only" onChange={onPhoto} />
          </label>
        </div>
      </div>
    </div>
  );
}

function StepDetails({ values, set, optional }: StepProps) {
  const { t } = useTranslation();
  const parents = [
    ['parent1', 'parent1_nom', 'parent1_tel', 'parent1_email'],
    ['parent2', 'parent2_nom', 'parent2_tel', 'parent2_email'],
  ] as const;
  return (
    <div className="flex flex-col gap-5 pb-1">
      <section className="flex flex-col gap-2">
        <h3 className="text-sm font-medium">{t('enfants.sections.jours_presence')}</h3>
        <p className="text-sm text-muted-foreground">{t('enfants.sections.jours_presence_hint')}</p>
        <PresenceEditor
          jours={values.jours_presence}
          demiJournees={values.demi_journees}
          onChange={({ jours, demiJournees }) => {
            set('jours_presence', jours);
            set('demi_journees', demiJournees);
          }}
        />
      </section>
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <TimeField
          label={t('enfants.sections.heure_arrivee')}
          value={values.heure_arrivee}
          onValueChange={(value) => set('heure_arrivee', value)}
        />
        <TimeField
          label={t('enfants.sections.heure_depart')}
          value={values.heure_depart}
          onValueChange={(value) => set('heure_depart', value)}
        />
      </div>
      <Textarea
        label={t('enfants.sections.allergies')}
        placeholder={t('enfants.sections.allergies_placeholder')}
        hint={ligneAllergiesReconnues(values.allergies, t)}
        value={values.allergies}
        onChange={(e) => set('allergies', e.target.value)}
      />
      <Textarea
        label={t('enfants.sections.preferences_label')}
        value={values.preferences}
        onChange={(e) => set('preferences', e.target.value)}
      />
      <Textarea label={t('enfants.sections.a_eviter')} value={values.a_eviter} onChange={(e) => set('a_eviter', e.target.value)} />
      <Input
        label={
          <>
            {t('enfants.sections.langue_maison')}
            {optional}
          </>
        }
        placeholder={t('enfants.sections.langue_placeholder')}
        value={values.langue_maison}
        onChange={(e) => set('langue_maison', e.target.value)}
      />
      <fieldset className="flex flex-col gap-4 rounded-2xl border p-4">
        <legend className="px-1 text-sm font-medium">
          {t('enfants.sections.coordonnees_parents')}
          {optional}
        </legend>
        <p className="text-sm text-muted-foreground">{t('enfants.form.coordonnees_description')}</p>
        {parents.map(([titre, nom, tel, email]) => (
          <div key={titre} className="flex flex-col gap-3">
            <Input
              label={t('enfants.sections.nom_du_parent', { titre: t(`enfants.sections.${titre}`) })}
              placeholder={t('enfants.sections.nom_parent_placeholder')}
              value={values[nom]}
              onChange={(e) => set(nom, e.target.value)}
            />
            <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
              <Input
                type="tel"
                label={t('enfants.sections.telephone')}
                placeholder="06 12 34 56 78"
                value={values[tel]}
                onChange={(e) => set(tel, e.target.value)}
              />
              <EmailInput
                label={t('enfants.sections.email')}
                placeholder="prenom.nom@exemple.fr"
                value={values[email]}
                onChange={(e) => set(email, e.target.value)}
              />
            </div>
          </div>
        ))}
      </fieldset>
    </div>
  );
}
