// Settings page "mon profil": the profile edited as a copy, saved on demand. Leaving with unsaved
// changes is held: a route change asks first, a reload or the window's closing gets the browser
// view's own prompt.
import { UserRound } from 'lucide-react';
import { useEffect, useRef, useState, type ChangeEvent, type ReactNode, type RefObject } from 'react';
import { Link } from 'react-router';
import { LANGUAGES, languagePart, useTranslation } from '../../app/i18n';
import {
  Button,
  Card,
  CardHeader,
  CardTitle,
  DateField,
  Input,
  LeaveDialog,
  formatTimeText,
  SelectField,
  SelectItem,
  Textarea,
  toast,
  useAction,
  useLeaveGuards,
  useLoad,
} from '../../app/kit';
import type { JourSemaine } from '../../app/dates';
import {
  basculerDemiJournee,
  loadProfilComplet,
  saveProfilComplet,
  type DemarrerPar,
  type DemiJourneeTravail,
  type ProfilComplet,
} from '../../profile';
import { JoursGrid } from '../wizard/JoursGrid';
import { estPhotoAffichable, lirePhotoProfil } from './photoProfil';

const LANGUAGE_NAMES: Record<(typeof LANGUAGES)[number], string> = {
  fr: 'Français',
  en: 'English',
  es: 'Español',
  de: 'Deutsch',
};

const CAPACITES = [1, 2, 3, 4] as const;

const DEMARRER_PAR: { value: DemarrerPar; key: string }[] = [
  { value: 'aujourdhui', key: 'reglages.profil.preferences.demarrer_par.aujourdhui' },
  { value: 'mon_planning', key: 'reglages.profil.preferences.demarrer_par.planning' },
  { value: 'accueil_perso', key: 'reglages.profil.preferences.demarrer_par.accueil' },
];

type Update = <K extends keyof ProfilComplet>(field: K, value: ProfilComplet[K]) => void;

export function ProfilSection() {
  const { t } = useTranslation();
  const { value: saved = null, setValue: setSaved } = useLoad(loadProfilComplet, [], { tag: 'ProfilSection load', errorKey: 'reglages.profil.toast.load.error' });
  // The form's values once she has changed one; until then the form shows what is stored.
  const [changed, setEdited] = useState<ProfilComplet | null>(null);
  const edited = changed ?? saved;
  const [runSave, saving] = useAction(
    { tag: 'ProfilSection save', errorKey: 'reglages.profil.toast.save.error', successKey: 'reglages.profil.toast.save.success' },
    async (profil: ProfilComplet) => {
      await saveProfilComplet(profil);
      setSaved(profil);
    },
  );

  // Same fields in the same order on both sides, so the texts differ exactly when a value does.
  const dirty = saved !== null && edited !== null && JSON.stringify(saved) !== JSON.stringify(edited);
  useLeaveGuards(dirty);
  const saveBar = useRef<HTMLDivElement>(null);
  useFocusAboveBar(saveBar, dirty);

  if (saved === null || edited === null) {
    return <p className="text-base text-muted-foreground">{t('reglages.profil.loading')}</p>;
  }

  const update: Update = (field, value) =>
    setEdited((current) => {
      const base = current ?? saved;
      return base ? { ...base, [field]: value } : base;
    });

  async function save() {
    if (edited === null) return;
    if (edited.prenom.trim() === '') {
      toast.error(t('reglages.profil.toast.save.prenom_required'));
      return;
    }
    await runSave(edited);
  }

  return (
    <div className="flex flex-col gap-6">
      <IdentiteCard profil={edited} update={update} />
      <ActiviteCard profil={edited} update={update} />
      <JoursCard profil={edited} update={update} />
      <PreferencesCard profil={edited} update={update} />
      <HorairesCard profil={edited} />
      {/* Mounted from the start, so that the change of its text is announced. */}
      <p role="status" aria-live="polite" className="sr-only">
        {dirty ? t('reglages.profil.unsaved') : ''}
      </p>
      {dirty && (
        // Held in the section's own column: it covers neither the navigation lists beside it
        // nor, once scrolled to the end, the last entries, which it follows in the flow.
        <div
          ref={saveBar}
          data-profil-save-bar
          className="sticky bottom-4 z-30 flex flex-wrap items-center justify-end gap-3 rounded-2xl border bg-card px-6 py-4 shadow-lifted"
        >
          <p aria-hidden="true" className="mr-auto text-base font-semibold text-accent">
            {t('reglages.profil.unsaved')}
          </p>
          <Button type="button" variant="ghost" disabled={saving} onClick={() => setEdited(saved)}>
            {t('reglages.profil.btn.cancel')}
          </Button>
          <Button type="button" loading={saving} onClick={() => void save()}>
            {t('reglages.profil.btn.save')}
          </Button>
        </div>
      )}
      <LeaveDialog dirty={dirty} />
    </div>
  );
}

/**
 * While the bar shows, the field being typed in stays above it: the bar appears with the first
 * change, often right over the field that made it, and a field reached with Tab may lie under it.
 */
function useFocusAboveBar(bar: RefObject<HTMLElement | null>, shown: boolean) {
  useEffect(() => {
    if (!shown) return;
    const keepAbove = () =>
      requestAnimationFrame(() => {
        const field = document.activeElement;
        const barBox = bar.current?.getBoundingClientRect();
        if (!(field instanceof HTMLElement) || !barBox || bar.current?.contains(field)) return;
        const overlap = field.getBoundingClientRect().bottom + 16 - barBox.top;
        if (overlap > 0) scrollingParent(field)?.scrollBy({ top: overlap });
      });
    keepAbove();
    document.addEventListener('focusin', keepAbove);
    document.addEventListener('input', keepAbove);
    return () => {
      document.removeEventListener('focusin', keepAbove);
      document.removeEventListener('input', keepAbove);
    };
  }, [bar, shown]);
}

function scrollingParent(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if ((overflowY === 'auto' || overflowY === 'scroll') && node.scrollHeight > node.clientHeight) return node;
  }
  return document.scrollingElement instanceof HTMLElement ? document.scrollingElement : null;
}

function Section({ title, hint, children }: { title: string; hint?: string; children: ReactNode }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        {hint && <p className="text-sm text-muted-foreground">{hint}</p>}
      </CardHeader>
      <div className="flex flex-col gap-5">{children}</div>
    </Card>
  );
}

function OptionalLabel({ label }: { label: string }) {
  const { t } = useTranslation();
  return (
    <>
      {label} <span className="font-normal text-muted-foreground">{t('reglages.profil.optional')}</span>
    </>
  );
}

interface CardProps {
  profil: ProfilComplet;
  update: Update;
}

function IdentiteCard({ profil, update }: CardProps) {
  const { t } = useTranslation();
  return (
    <Section title={t('reglages.profil.identite.title')}>
      <div className="grid grid-cols-1 gap-5 md:grid-cols-2">
        <Input
          label={t('reglages.profil.identite.prenom.label')}
          placeholder={t('reglages.profil.identite.prenom.placeholder')}
          value={profil.prenom}
          onChange={(e) => update('prenom', e.target.value)}
        />
        <Input
          label={<OptionalLabel label={t('reglages.profil.identite.nom.label')} />}
          placeholder={t('reglages.profil.identite.nom.placeholder')}
          value={profil.nom}
          onChange={(e) => update('nom', e.target.value)}
        />
      </div>
      <PhotoField photo={profil.photo} onChange={(photo) => update('photo', photo)} />
    </Section>
  );
}

function PhotoField({ photo, onChange }: { photo: string | null; onChange: (photo: string | null) => void }) {
  const { t } = useTranslation();
  const picker = useRef<HTMLInputElement>(null);

  async function picked(event: ChangeEvent<HTMLInputElement>) {
    const input = event.target;
    const file = input.files?.[0];
    // Cleared at once, so that picking the same file again is noticed.
    input.value = '';
    if (!file) return;
    const result = await lirePhotoProfil(file);
    if (result.ok) onChange(result.dataUrl);
    else toast.error(t(`reglages.profil.toast.photo.${result.raison}`));
  }

  return (
    <div className="flex items-center gap-5">
      <div className="flex size-24 shrink-0 items-center justify-center overflow-hidden rounded-full border-2 bg-muted">
        {estPhotoAffichable(photo) ? (
          <img src={photo} alt={t('reglages.profil.identite.photo.alt')} className="size-full object-cover" />
        ) : (
          <UserRound aria-hidden="true" className="size-10 text-muted-foreground" />
        )}
      </div>
      <div className="flex flex-col gap-2">
        <span className="text-sm font-medium">
          <OptionalLabel label={t('reglages.profil.identite.photo.label')} />
        </span>
        <div className="flex flex-wrap gap-2">
          <Button type="button" variant="secondary" size="sm" onClick={() => picker.current?.click()}>
            {t('reglages.profil.identite.photo.pick')}
          </Button>
          {photo !== null && (
            <Button type="button" variant="ghost" size="sm" onClick={() => onChange(null)}>
              {t('reglages.profil.identite.photo.remove')}
            </Button>
          )}
        </div>
        <input
          ref={picker}
          type="file"
          accept="image/jpeg,image/png,image/webp"
          className="hidden"
          data-testid="profil-photo-input"
          onChange={(e) => void picked(e)}
        />
      </div>
    </div>
  );
}

function ActiviteCard({ profil, update }: CardProps) {
  const { t } = useTranslation();
  return (
    <Section title={t('reglages.profil.activite.title')}>
      <div className="grid grid-cols-1 gap-5 md:grid-cols-2">
        <Input
          label={<OptionalLabel label={t('reglages.profil.activite.agrement.label')} />}
          value={profil.numero_agrement}
          onChange={(e) => update('numero_agrement', e.target.value)}
        />
        <DateField
          label={<OptionalLabel label={t('reglages.profil.activite.premier_agrement.label')} />}
          value={profil.date_premier_agrement ?? ''}
          onValueChange={(value) => update('date_premier_agrement', value === '' ? null : value)}
        />
      </div>
      {/* A stored capacity outside the offered values selects nothing and stays as it is. */}
      <SelectField
        label={t('reglages.profil.activite.capacite.label')}
        value={String(profil.capacite_accueil)}
        onValueChange={(value) => update('capacite_accueil', Number(value))}
      >
        {CAPACITES.map((n) => (
          <SelectItem key={n} value={String(n)}>
            {t(n === 1 ? 'reglages.profil.activite.capacite.option.singular' : 'reglages.profil.activite.capacite.option.plural', {
              n,
            })}
          </SelectItem>
        ))}
      </SelectField>
      <Textarea
        label={<OptionalLabel label={t('reglages.profil.activite.adresse.label')} />}
        placeholder={t('reglages.profil.activite.adresse.placeholder')}
        value={profil.adresse}
        onChange={(e) => update('adresse', e.target.value)}
      />
    </Section>
  );
}

function JoursCard({ profil, update }: CardProps) {
  const { t } = useTranslation();
  const toggle = (jour: JourSemaine, moitie: keyof DemiJourneeTravail) =>
    update('jours_travail', basculerDemiJournee(profil.jours_travail, jour, moitie));
  return (
    <Section title={t('reglages.profil.jours.title')} hint={t('reglages.profil.jours.hint')}>
      <JoursGrid
        jours={profil.jours_travail}
        labels={{ matin: t('reglages.profil.jours.matin'), aprem: t('reglages.profil.jours.aprem') }}
        onToggle={toggle}
      />
    </Section>
  );
}

function PreferencesCard({ profil, update }: CardProps) {
  const { t, i18n } = useTranslation();
  return (
    <Section title={t('reglages.profil.preferences.title')}>
      {/* The interface language applies at once and is not part of the page's changes. */}
      <SelectField
        label={t('reglages.language.label')}
        hint={t('reglages.language.hint')}
        value={languagePart(i18n.language)}
        onValueChange={(code) => i18n.changeLanguage(code)}
      >
        {LANGUAGES.map((code) => (
          <SelectItem key={code} value={code}>
            {LANGUAGE_NAMES[code]}
          </SelectItem>
        ))}
      </SelectField>
      <SelectField
        label={t('reglages.profil.preferences.demarrer_par.label')}
        value={profil.demarrer_par}
        onValueChange={(value) => update('demarrer_par', value as DemarrerPar)}
      >
        {DEMARRER_PAR.map(({ value, key }) => (
          <SelectItem key={value} value={value}>
            {t(key)}
          </SelectItem>
        ))}
      </SelectField>
      <label className="flex items-start gap-3">
        <input
          type="checkbox"
          className="mt-1 size-5 accent-[hsl(var(--primary))]"
          checked={profil.notifier_changements}
          aria-describedby="profil-notifier-hint"
          onChange={(e) => update('notifier_changements', e.target.checked)}
        />
        <span className="flex flex-col gap-1">
          <span className="text-base font-medium">{t('reglages.profil.preferences.notifier.label')}</span>
          <span id="profil-notifier-hint" className="text-sm text-muted-foreground">
            {t('reglages.profil.preferences.notifier.hint')}
          </span>
        </span>
      </label>
    </Section>
  );
}

function HorairesCard({ profil }: { profil: ProfilComplet }) {
  const { t, i18n } = useTranslation();
  return (
    <Section title={t('reglages.profil.horaires.title')}>
      <p className="text-base">
        {t('reglages.profil.horaires.matin_from')} <strong>{formatTimeText(profil.heure_accueil, i18n.language)}</strong>{' '}
        {t('reglages.profil.horaires.soir_until')} <strong>{formatTimeText(profil.heure_dernier_depart, i18n.language)}</strong>
      </p>
      <Link to="/reglages/horaires" className="self-start text-base font-semibold text-primary underline-offset-4 hover:underline">
        {t('reglages.profil.horaires.edit_link')}
      </Link>
    </Section>
  );
}
