import { ArrowLeft, Mail, Pencil, Phone, Upload } from 'lucide-react';
import { useCallback, useEffect, useId, useRef, useState, type ChangeEvent, type ComponentType } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import { openUrl } from '../host';
import { useTranslation } from '../app/i18n';
import {
  Accordion,
  AccordionContent,
  AccordionItem,
  AccordionTrigger,
  Button,
  Card,
  ConfirmDialog,
  EmailInput,
  Input,
  SavedMark,
  Textarea,
  TimeField,
  isEmailAddress,
  parseTimeText,
  toast,
  useAction,
  useAutosave,
  useLoad,
} from '../app/kit';
import { formatAge } from '../app/dates';
import { mailtoLink, telLink } from './contactLinks';
import { ChildAvatar } from './ChildAvatar';
import type { Enfant, EnfantChanges } from './enfant';
import { EnfantFormModal } from './EnfantFormModal';
import { archiveEnfant, getEnfant, updateEnfant } from './enfantsRepo';
import { PresenceText } from './PresenceDisplay';
import { PresenceEditor } from './PresenceEditor';
import { deletePhoto, importPhoto } from '../photos';

/** The child id of an address: digits only, anything else names no child. */
export function parseEnfantId(param: string | undefined): number | null {
  return param !== undefined && /^\d+$/.test(param) ? Number.parseInt(param, 10) : null;
}

/** The nap length as committed: null when blank, else the leading digits as an integer. */
export function parseDureeSieste(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number.parseInt(text.trim(), 10);
  return Number.isNaN(value) ? null : value;
}

/** Saves a change and reloads the child; answers whether the change was saved. */
type Patch = (changes: EnfantChanges) => Promise<boolean>;

/** A panel another domain draws about the child on her page. */
export type ChildPanel = ComponentType<{ enfantId: number; prenom: string }>;

export interface EnfantDetailPageProps {
  /** What the day's ratings show she likes; drawn by the day's view, handed in by the route. */
  PreferencesPanel: ChildPanel;
  /** The daily reports written for her; drawn by the daily reports, handed in by the route. */
  ReportsPanel: ChildPanel;
}

/** One child's record, as sections edited in place. */
export function EnfantDetailPage({ PreferencesPanel, ReportsPanel }: EnfantDetailPageProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const id = parseEnfantId(useParams().id);
  const [formOpen, setFormOpen] = useState(false);
  const [archiveOpen, setArchiveOpen] = useState(false);
  const photoInput = useRef<HTMLInputElement>(null);
  const photoInputId = useId();

  // The child of the page's address. A reload that fails keeps the child shown (the failure is
  // told); only the first read of a child shows the page loading.
  const lu = useLoad(async () => ({ id, enfant: id === null ? null : await getEnfant(id) }), [id], {
    tag: 'EnfantDetailPage load',
    errorKey: 'enfants.detail.chargement_erreur',
  });
  const shown = lu.value?.id === id ? lu.value : undefined;
  const enfant = shown?.enfant ?? null;
  const loading = shown === undefined && (lu.loading || !lu.failed);
  const { reload } = lu;
  const load = useCallback(async () => {
    await reload();
  }, [reload]);
  // Not reloaded on failure: the field keeps what was typed and saves it again at its next pause or blur.
  const [runPatch] = useAction(
    { tag: 'EnfantDetailPage patch', errorKey: 'enfants.detail.patch_erreur' },
    (childId: number, changes: EnfantChanges) => updateEnfant(childId, changes),
  );
  const [runImportPhoto] = useAction(
    { tag: 'EnfantDetailPage photo change', errorKey: 'enfants.detail.photo_erreur' },
    importPhoto,
  );
  const [runArchive, archiveBusy] = useAction(
    {
      tag: 'EnfantDetailPage archive',
      errorKey: 'enfants.detail.archive_erreur',
      successKey: 'enfants.detail.archive_succes',
      successValues: (prenom) => ({ prenom }),
    },
    async (child: Enfant) => {
      await archiveEnfant(child.id);
      return child.prenom;
    },
  );

  const patch: Patch = useCallback(
    async (changes) => {
      if (id === null) return false;
      if (!(await runPatch(id, changes)).ok) return false;
      await load();
      return true;
    },
    [id, load, runPatch],
  );

  async function changePhoto(event: ChangeEvent<HTMLInputElement>) {
    const input = event.currentTarget;
    const file = input.files?.[0];
    input.value = '';
    if (!file || !enfant) return;
    const imported = await runImportPhoto(file);
    if (!imported.ok) return;
    if (!(await runPatch(enfant.id, { photo_path: imported.value })).ok) return;
    if (enfant.photo_path) await deletePhoto(enfant.photo_path);
    toast.success(t('enfants.detail.photo_mise_a_jour'));
    await load();
  }

  async function archive() {
    if (!enfant) return;
    const archived = await runArchive(enfant);
    setArchiveOpen(false);
    if (archived.ok) navigate('/enfants');
  }

  if (loading) return <p className="text-muted-foreground">{t('enfants.detail.chargement')}</p>;
  if (!enfant) {
    return (
      <div className="flex flex-col items-start gap-4">
        <p className="text-lg">{t('enfants.detail.enfant_introuvable')}</p>
        <Link to="/enfants" className="font-semibold text-primary underline">
          {t('enfants.detail.retour_liste')}
        </Link>
      </div>
    );
  }

  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-6">
      <Link to="/enfants" className="inline-flex items-center gap-2 self-start font-semibold text-primary hover:underline">
        <ArrowLeft aria-hidden="true" className="size-4" />
        {t('enfants.detail.mes_ptits_loups')}
      </Link>

      <Card className="flex flex-wrap items-center gap-6">
        <ChildAvatar photoPath={enfant.photo_path} dateNaissance={enfant.date_naissance} prenom={enfant.prenom} size={120} />
        {/* Its own basis: with too little room the buttons move below as a block, rather
            than the name and sentences being squeezed to a word a line. */}
        <div data-detail-identite className="flex min-w-0 flex-[1_1_18rem] flex-col gap-1">
          <h1 className="text-3xl font-bold tracking-tight break-words text-primary">
            {enfant.nom ? `${enfant.prenom} ${enfant.nom}` : enfant.prenom}
          </h1>
          <p className="text-muted-foreground">{formatAge(enfant.date_naissance)}</p>
          <p>
            <PresenceText jours={enfant.jours_presence} demiJournees={enfant.demi_journees} />
          </p>
        </div>
        <div className="flex flex-wrap gap-3">
          <Button
            variant="ghost"
            icon={<Upload aria-hidden="true" className="size-5" />}
            onClick={() => photoInput.current?.click()}
          >
            {t('enfants.detail.modifier_photo')}
          </Button>
          <input
            ref={photoInput}
            id={photoInputId}
            type="file"
            accept="image/*"
            className="hidden"
            data-testid="enfant-photo-input"
            onChange={(event) => void changePhoto(event)}
          />
          <Button variant="secondary" icon={<Pencil aria-hidden="true" className="size-5" />} onClick={() => setFormOpen(true)}>
            {t('enfants.detail.modifier_infos')}
          </Button>
        </div>
      </Card>

      <Sections enfant={enfant} patch={patch} PreferencesPanel={PreferencesPanel} ReportsPanel={ReportsPanel} />

      <div className="flex justify-end">
        <Button
          variant="secondary"
          className="border-destructive text-destructive hover:bg-destructive/5"
          onClick={() => setArchiveOpen(true)}
        >
          {t('enfants.detail.archiver', { prenom: enfant.prenom })}
        </Button>
      </div>

      <EnfantFormModal open={formOpen} onOpenChange={setFormOpen} enfant={enfant} onSaved={load} />
      <ConfirmDialog
        open={archiveOpen}
        onOpenChange={(open) => !archiveBusy && setArchiveOpen(open)}
        tone="danger"
        title={t('enfants.detail.archive_titre', { prenom: enfant.prenom })}
        description={t('enfants.detail.archive_description')}
        confirmLabel={t('enfants.detail.archive_confirmer')}
        cancelLabel={t('enfants.commun.annuler')}
        loading={archiveBusy}
        onConfirm={() => void archive()}
      />
    </div>
  );
}

function Sections({ enfant, patch, PreferencesPanel, ReportsPanel }: { enfant: Enfant; patch: Patch } & EnfantDetailPageProps) {
  const { t } = useTranslation();
  const text = (field: TextField, label: string, extra: { placeholder?: string; multiline?: boolean; tall?: boolean } = {}) => (
    <TextCommit enfant={enfant} field={field} label={label} patch={patch} {...extra} />
  );
  return (
    <Accordion type="multiple" defaultValue={['presence', 'particularites', 'preferences']} className="flex flex-col gap-4">
      <AccordionItem value="presence">
        <AccordionTrigger>{t('enfants.sections.presence_horaires')}</AccordionTrigger>
        <AccordionContent className="flex flex-col gap-5">
          <div className="flex flex-col gap-2">
            <h3 className="text-sm font-medium">{t('enfants.sections.jours_presence')}</h3>
            <p className="text-sm text-muted-foreground">{t('enfants.sections.jours_presence_hint')}</p>
            <PresenceEditor
              jours={enfant.jours_presence}
              demiJournees={enfant.demi_journees}
              onChange={({ jours, demiJournees }) => void patch({ jours_presence: jours, demi_journees: demiJournees })}
            />
          </div>
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
            <TimeCommit enfant={enfant} field="heure_arrivee" label={t('enfants.sections.heure_arrivee')} patch={patch} />
            <TimeCommit enfant={enfant} field="heure_depart" label={t('enfants.sections.heure_depart')} patch={patch} />
            <TimeCommit enfant={enfant} field="heure_sieste" label={t('enfants.sections.heure_sieste')} patch={patch} />
            <NapCommit enfant={enfant} patch={patch} />
          </div>
        </AccordionContent>
      </AccordionItem>

      <AccordionItem value="particularites">
        <AccordionTrigger>{t('enfants.sections.particularites')}</AccordionTrigger>
        <AccordionContent className="flex flex-col gap-4">
          {text('allergies', t('enfants.sections.allergies'), {
            placeholder: t('enfants.sections.allergies_placeholder'),
            multiline: true,
          })}
          {text('preferences', t('enfants.sections.preferences_label'), { multiline: true })}
          {text('a_eviter', t('enfants.sections.a_eviter'), { multiline: true })}
        </AccordionContent>
      </AccordionItem>

      <AccordionItem value="parents">
        <AccordionTrigger>{t('enfants.sections.coordonnees_parents')}</AccordionTrigger>
        <AccordionContent className="flex flex-col gap-4">
          <p className="text-muted-foreground">{t('enfants.sections.coordonnees_parents_description')}</p>
          <ParentBlock enfant={enfant} which="parent1" patch={patch} />
          <ParentBlock enfant={enfant} which="parent2" patch={patch} />
        </AccordionContent>
      </AccordionItem>

      <AccordionItem value="langue">
        <AccordionTrigger>{t('enfants.sections.langue_maison')}</AccordionTrigger>
        <AccordionContent>
          {text('langue_maison', t('enfants.sections.langue_principale'), {
            placeholder: t('enfants.sections.langue_placeholder'),
          })}
        </AccordionContent>
      </AccordionItem>

      <AccordionItem value="autorisations">
        <AccordionTrigger>{t('enfants.sections.autorisations_parentales')}</AccordionTrigger>
        <AccordionContent className="flex flex-col gap-4">
          <Authorisation enfant={enfant} field="autorisation_photos" name="photos" patch={patch} />
          <Authorisation enfant={enfant} field="autorisation_compte_rendu" name="compte_rendu" patch={patch} />
          <Authorisation enfant={enfant} field="autorisation_sortie" name="sortie" patch={patch} />
        </AccordionContent>
      </AccordionItem>

      <AccordionItem value="notes">
        <AccordionTrigger>{t('enfants.sections.notes_libres')}</AccordionTrigger>
        <AccordionContent>{text('notes_libres', t('enfants.sections.notes_label'), { multiline: true, tall: true })}</AccordionContent>
      </AccordionItem>

      <AccordionItem value="preferences">
        <AccordionTrigger>{t('enfants.sections.preferences_observees')}</AccordionTrigger>
        <AccordionContent>
          <PreferencesPanel enfantId={enfant.id} prenom={enfant.prenom} />
        </AccordionContent>
      </AccordionItem>

      <AccordionItem value="reports">
        <AccordionTrigger>{t('enfants.detail.comptes_rendus_generes')}</AccordionTrigger>
        <AccordionContent>
          <ReportsPanel enfantId={enfant.id} prenom={enfant.prenom} />
        </AccordionContent>
      </AccordionItem>
    </Accordion>
  );
}

type TextField =
  | 'allergies'
  | 'preferences'
  | 'a_eviter'
  | 'langue_maison'
  | 'notes_libres'
  | 'parent1_nom'
  | 'parent1_tel'
  | 'parent1_email'
  | 'parent2_nom'
  | 'parent2_tel'
  | 'parent2_email';

/**
 * A field's local copy of a stored value, saved as it is typed (after a short pause), when the
 * field is left and when the page goes. Each reload puts the stored value back, except in the
 * field being typed in or one whose change waits for its save: a reload after another save must
 * not eat what is typed here.
 */
function useCommittedValue<E extends HTMLElement>(
  enfant: Enfant,
  stored: string,
  patch: Patch,
  changesOf: (value: string) => EnfantChanges,
  /** Whether a typed text may be stored; one that may not stays on screen with its message. */
  storable: (value: string) => boolean = () => true,
) {
  const [value, setValue] = useState(stored);
  const ref = useRef<E>(null);
  const { state, flush, waiting } = useAutosave({
    value: storable(value) ? value : stored,
    stored,
    save: (typed) => patch(changesOf(typed)),
  });
  // A reload that lands while this field's own change waits for its save (the field already
  // left) would put the older stored value back over it.
  useEffect(() => {
    if (ref.current !== null && ref.current === document.activeElement) return;
    if (waiting()) return;
    setValue(stored);
  }, [enfant, stored, waiting]);
  return { value, setValue, ref, flush, mark: <SavedMark state={state} /> };
}

interface CommitProps<F> {
  enfant: Enfant;
  field: F;
  label: string;
  patch: Patch;
}

function TextCommit({
  enfant,
  field,
  label,
  patch,
  placeholder,
  multiline = false,
  tall = false,
  type,
}: CommitProps<TextField> & { placeholder?: string; multiline?: boolean; tall?: boolean; type?: string }) {
  // The text goes as typed; the repository trims it and stores NULL for blank text.
  const { value, setValue, ref, flush, mark } = useCommittedValue<HTMLInputElement & HTMLTextAreaElement>(
    enfant,
    enfant[field] ?? '',
    patch,
    (typed) => ({ [field]: typed }),
    // An address mail cannot reach is not stored: the reports would be sent nowhere.
    (typed) => type !== 'email' || typed.trim() === '' || isEmailAddress(typed),
  );
  const shared = {
    ref,
    label,
    status: mark,
    placeholder,
    value,
    onChange: (e: ChangeEvent<HTMLInputElement & HTMLTextAreaElement>) => setValue(e.target.value),
    onBlur: () => void flush(),
  };
  if (multiline) return <Textarea {...shared} className={tall ? 'min-h-48' : undefined} />;
  if (type === 'email') return <EmailInput {...shared} />;
  return <Input {...shared} type={type} />;
}

function TimeCommit({ enfant, field, label, patch }: CommitProps<'heure_arrivee' | 'heure_depart' | 'heure_sieste'>) {
  const { value, setValue, ref, flush, mark } = useCommittedValue<HTMLInputElement>(
    enfant,
    enfant[field] ?? '',
    patch,
    (time) => ({ [field]: time === '' ? null : time }),
  );
  return (
    <TimeField
      ref={ref}
      label={label}
      status={mark}
      value={value}
      // A time being typed ("17:3") is not saved as no time: the field keeps its last readable one.
      onValueChange={(time) => parseTimeText(ref.current?.value ?? '') !== null && setValue(time)}
      onBlur={() => void flush()}
    />
  );
}

function NapCommit({ enfant, patch }: { enfant: Enfant; patch: Patch }) {
  const { t } = useTranslation();
  const stored = enfant.duree_sieste === null ? '' : String(enfant.duree_sieste);
  const { value, setValue, ref, flush, mark } = useCommittedValue<HTMLInputElement>(enfant, stored, patch, (typed) => ({
    duree_sieste: parseDureeSieste(typed),
  }));
  return (
    <Input
      ref={ref}
      type="number"
      min={0}
      max={300}
      label={t('enfants.sections.duree_sieste')}
      status={mark}
      value={value}
      onChange={(e) => setValue(e.target.value)}
      onBlur={() => void flush()}
    />
  );
}

function Authorisation({
  enfant,
  field,
  name,
  patch,
}: {
  enfant: Enfant;
  field: 'autorisation_photos' | 'autorisation_compte_rendu' | 'autorisation_sortie';
  name: 'photos' | 'compte_rendu' | 'sortie';
  patch: Patch;
}) {
  const { t } = useTranslation();
  const id = useId();
  // Ticks at once; the reload after the change puts back what was stored.
  const [checked, setChecked] = useState(enfant[field]);
  useEffect(() => setChecked(enfant[field]), [enfant, field]);
  return (
    <div className="flex items-start gap-3">
      <input
        id={id}
        type="checkbox"
        checked={checked}
        onChange={(e) => {
          setChecked(e.target.checked);
          void patch({ [field]: e.target.checked });
        }}
        aria-describedby={`${id}-hint`}
        className="mt-1 size-5 accent-primary"
      />
      <div className="flex flex-col">
        <label htmlFor={id} className="font-medium">
          {t(`enfants.autorisations.${name}_label`)}
        </label>
        <p id={`${id}-hint`} className="text-sm text-muted-foreground">
          {t(`enfants.autorisations.${name}_hint`)}
        </p>
      </div>
    </div>
  );
}

function ParentBlock({ enfant, which, patch }: { enfant: Enfant; which: 'parent1' | 'parent2'; patch: Patch }) {
  const { t } = useTranslation();
  const titre = t(`enfants.sections.${which}`);
  // Built from the stored values: a number being typed gets its button once it is saved.
  const tel = telLink(enfant[`${which}_tel`]);
  const mail = mailtoLink({ to: [enfant[`${which}_email`]] });
  const [open] = useAction({ tag: 'EnfantDetailPage openUrl', errorKey: 'enfants.detail.open_url_erreur' }, openUrl);
  return (
    <fieldset className="flex flex-col gap-3 rounded-2xl border p-4">
      <legend className="px-1 font-semibold">{titre}</legend>
      <TextCommit
        enfant={enfant}
        field={`${which}_nom`}
        label={t('enfants.sections.nom_du_parent', { titre })}
        placeholder={t('enfants.sections.nom_parent_placeholder')}
        patch={patch}
      />
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
        <TextCommit
          enfant={enfant}
          field={`${which}_tel`}
          type="tel"
          label={t('enfants.sections.telephone')}
          placeholder="06 12 34 56 78"
          patch={patch}
        />
        <TextCommit
          enfant={enfant}
          field={`${which}_email`}
          type="email"
          label={t('enfants.sections.email')}
          placeholder="prenom.nom@exemple.fr"
          patch={patch}
        />
      </div>
      {(tel || mail) && (
        <div className="flex flex-wrap gap-2">
          {tel && (
            <Button size="sm" variant="secondary" icon={<Phone aria-hidden="true" className="size-4" />} onClick={() => void open(tel)}>
              {t('enfants.sections.appeler')}
            </Button>
          )}
          {mail && (
            <Button size="sm" variant="secondary" icon={<Mail aria-hidden="true" className="size-4" />} onClick={() => void open(mail)}>
              {t('enfants.sections.ecrire')}
            </Button>
          )}
        </div>
      )}
    </fieldset>
  );
}
