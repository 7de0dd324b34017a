// The daily report dialog: a form prefilled from the saved report of the child and date, then a
// closing screen once the PDF is written, from which it goes to the parents by e-mail or through
// the user's own mail program. What she types is kept aside as a draft until the report is
// generated, and comes back if the dialog is closed by a crash or the program's end.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { useStore } from 'zustand';
import { AlertTriangle, RotateCcw } from 'lucide-react';
import { intlLocale, useTranslation } from '../app/i18n';
import {
  Button,
  checkFields,
  Input,
  Modal,
  ModalDescription,
  ModalFooter,
  ModalHeader,
  ModalScrollBody,
  ModalTitle,
  Textarea,
  TimeField,
  cn,
  toast,
  useAction,
  useAutosave,
  useLoad,
  useUnsavedWork,
} from '../app/kit';
import { useSaison } from '../catalogue/saison';
import { formatLongDate, getEnfant, mailtoLink, parentEmails as emailsOfParents } from '../children';
import { isEmailReady } from '../email';
import { openUrl, revealItemInDir } from '../host';
import { storeBrouillon } from './compteRenduBrouillon';
import type { ActiviteCompteRendu } from './compteRenduContenu';
import { ligneManque } from './compteRenduEnvoi';
import { APPETITS_CRJ, HUMEURS_CRJ, SELLES_CRJ, type CompteRenduFormState } from './compteRenduForm';
import { CompteRenduJourDone } from './CompteRenduJourDone';
import { createCompteRenduStore } from './compteRenduStore';

export interface CompteRenduJourModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  enfantId: number;
  enfantPrenom: string;
  amPrenom: string;
  dateIso: string;
  activites: ActiviteCompteRendu[];
}

/** The attachment's name: the first name as stored, less what a mail header or a path could misread. */
export function attachmentName(prenom: string, dateIso: string): string {
  const cleaned = prenom
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u001f\u007f"'`/\\]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  // Cut by characters, not UTF-16 units: half an emoji would leave an invalid name.
  const short = Array.from(cleaned).slice(0, 60).join('');
  return `compte-rendu-${short}-${dateIso}.pdf`;
}

/** The mail's text, signed with the childminder's first name; without one the closing line stands alone. */
export function corpsDuMail(t: (key: string, options?: Record<string, string>) => string, prenom: string, amPrenom: string): string {
  const am = amPrenom.trim();
  const signature = am ? t('aujourdhui.crj.email.signature', { am }) : t('aujourdhui.crj.email.signature_sans_nom');
  return `${t('aujourdhui.crj.email.body', { prenom })}\n\n${signature}`;
}

/** "marc@x.fr and julie@y.fr", in the interface language. */
export function listeAdresses(adresses: readonly string[]): string {
  return new Intl.ListFormat(intlLocale(), { type: 'conjunction' }).format(adresses);
}

export function CompteRenduJourModal({
  open,
  onOpenChange,
  enfantId,
  enfantPrenom,
  amPrenom,
  dateIso,
  activites,
}: CompteRenduJourModalProps) {
  const { t } = useTranslation();
  const saison = useSaison();
  const [store] = useState(createCompteRenduStore);
  const { etape: step, form, formLu, lecture, brouillonStocke, brouillonRepris, filePath, envoi } = useStore(store);
  const actions = store.getState;
  // She left the report on purpose: a save of the draft still waiting removes it instead.
  const abandoned = useRef(false);

  // Each opening starts from nothing, then each read settles on its own: a missing child or an
  // unreadable mail setting does not keep the saved report off the form.
  useEffect(() => {
    if (!open) return;
    abandoned.current = false;
    store.getState().ouvrir();
  }, [open, enfantId, dateIso, store]);
  const { reload: readSaved } = useLoad(async () => (open ? store.getState().lire(enfantId, dateIso) : undefined), [open, enfantId, dateIso, store], {
    tag: 'CompteRenduJourModal saved report read',
    errorKey: 'aujourdhui.crj.lecture_erreur',
  });
  // The parents' addresses and the mail setting decide how the report can be sent: a failed
  // read is told, or the way to send it would just be missing.
  const parents = useLoad(
    async () => {
      const enfant = open ? await getEnfant(enfantId) : null;
      return { enfantId, adresses: enfant ? emailsOfParents(enfant) : [] };
    },
    [open, enfantId],
    { tag: 'CompteRenduJourModal child read', errorKey: 'aujourdhui.crj.toast.parents_read_error' },
  );
  // None while a read is on its way or after it failed: never the addresses of another child.
  const parentEmails = !parents.loading && !parents.failed && parents.value?.enfantId === enfantId ? parents.value.adresses : [];
  const mailSetting = useLoad(async () => open && (await isEmailReady()), [open], {
    tag: 'CompteRenduJourModal e-mail readiness',
    errorKey: 'aujourdhui.crj.toast.email_read_error',
  });
  const emailReady = !mailSetting.loading && !mailSetting.failed && mailSetting.value === true;

  // What was typed beyond the stored report is the draft, saved a moment after each change, and
  // at once when the window closes; a form back to the stored report, or a generated one, has none.
  const formChanged = JSON.stringify(form) !== JSON.stringify(formLu);
  const draftText = lecture !== 'ready' ? brouillonStocke : step !== 'done' && formChanged ? JSON.stringify(form) : '';
  useAutosave({
    value: draftText,
    stored: brouillonStocke,
    save: async (text: string) => {
      try {
        await storeBrouillon(enfantId, dateIso, abandoned.current ? '' : text);
        return true;
      } catch (error) {
        console.error('[CompteRenduJourModal] draft save failed:', error);
        return false;
      }
    },
  });
  const dropDraft = async () => {
    abandoned.current = true;
    await storeBrouillon(enfantId, dateIso, '').catch((error: unknown) =>
      console.error('[CompteRenduJourModal] draft removal failed:', error),
    );
  };
  const dirty = step === 'form' && formChanged;
  useUnsavedWork(open && dirty, dropDraft);

  const [writeReport] = useAction({ tag: 'CompteRenduJourModal generate', errorKey: 'aujourdhui.crj.toast.gen_error' }, () =>
    actions().generer({ enfantId, enfantPrenom, amPrenom, dateIso, activites, couleurSaison: saison.palette?.couleurs[0] ?? null }),
  );

  async function generate(dialog: Element | null) {
    if (!checkFields(dialog)) return;
    const outcome = await writeReport();
    if (outcome.ok && outcome.value.kind === 'downloaded') toast.error(t('aujourdhui.crj.toast.dossier_refuse'), { duration: 14_000 });
  }

  const subject = t('aujourdhui.crj.email.subject', { prenom: enfantPrenom, date: formatLongDate(dateIso) });
  const body = corpsDuMail(t, enfantPrenom, amPrenom);
  const mailLink = parentEmails.length > 0 ? mailtoLink({ to: parentEmails, subject, body }) : null;

  // A failed send is told in the dialog, beside each parent's name, with the server's own words
  // behind "details": the action itself never fails.
  const [sendToParents, sending] = useAction({ tag: 'CompteRenduJourModal send', errorKey: 'aujourdhui.crj.toast.envoi_error' }, () =>
    actions().envoyer({ to: parentEmails, subject, body, attachmentName: attachmentName(enfantPrenom, dateIso), prenom: enfantPrenom }),
  );

  async function send() {
    const outcome = await sendToParents();
    if (!outcome.ok || outcome.value === null) return;
    const { envoyes, manques } = outcome.value;
    if (envoyes.length === 0) return;
    const destinataires = listeAdresses(envoyes);
    // A report that reached only some of the parents is not a success: the toast says who was missed.
    if (manques.length === 0) toast.success(t('aujourdhui.crj.toast.envoye', { destinataires }));
    else
      toast.warning(t('aujourdhui.crj.toast.envoi_partiel', { destinataires, manques: listeAdresses(manques.map((m) => m.adresse)) }), {
        description: manques.map(ligneManque).join('\n'),
        duration: 12_000,
      });
  }

  const [revealFile] = useAction({ tag: 'CompteRenduJourModal reveal', errorKey: 'aujourdhui.crj.toast.reveal_error' }, revealItemInDir);

  async function reveal() {
    if (filePath !== null) await revealFile(filePath);
  }

  const [openMailProgram] = useAction({ tag: 'CompteRenduJourModal openUrl', errorKey: 'aujourdhui.crj.toast.messagerie_error' }, openUrl);

  async function writeToParents() {
    if (mailLink) await openMailProgram(mailLink);
    await reveal();
  }

  // Leaving the dialog (cancel, or abandoning what was typed) lets the draft go with it.
  const close = () => {
    void dropDraft();
    onOpenChange(false);
  };

  return (
    <Modal
      open={open}
      onOpenChange={(next) => {
        if (step === 'generating') return;
        if (next) onOpenChange(next);
        else close();
      }}
      size="md"
      dirty={dirty}
    >
      <ModalHeader>
        <ModalTitle>{t('aujourdhui.crj.titre', { prenom: enfantPrenom })}</ModalTitle>
        <ModalDescription>{t('aujourdhui.crj.description')}</ModalDescription>
      </ModalHeader>
      {step === 'done' ? (
        <CompteRenduJourDone
          prenom={enfantPrenom}
          hasFile={filePath !== null}
          hasAddresses={parentEmails.length > 0}
          emailReady={emailReady}
          sending={sending}
          envoi={envoi}
          destinataires={envoi ? listeAdresses(envoi.envoyes) : ''}
          manques={envoi ? envoi.manques.map(ligneManque) : []}
          onReveal={() => void reveal()}
          onSend={() => void send()}
          onWrite={() => void writeToParents()}
          onClose={close}
        />
      ) : (
        <>
          <ModalScrollBody>
            {lecture === 'failed' && (
              <div role="alert" className="mb-4 flex flex-wrap items-center gap-3 rounded-xl border border-destructive/40 bg-destructive/5 p-3">
                <AlertTriangle aria-hidden="true" className="size-5 text-destructive" />
                <p className="flex-1 text-sm">{t('aujourdhui.crj.lecture_erreur')}</p>
                <Button size="sm" variant="secondary" icon={<RotateCcw aria-hidden="true" className="size-4" />} onClick={() => void readSaved()}>
                  {t('aujourdhui.crj.reessayer')}
                </Button>
              </div>
            )}
            {brouillonRepris && (
              <p role="status" className="mb-4 rounded-xl border border-primary/40 bg-primary/5 p-3 text-sm">
                {t('aujourdhui.crj.brouillon_repris')}
              </p>
            )}
            {/* Nothing can be typed before the saved report and the draft are read: their arrival would
                replace it. */}
            <fieldset disabled={lecture === 'loading'} className="m-0 min-w-0 border-0 p-0">
              <CompteRenduForm form={form} update={actions().modifier} activites={activites} />
            </fieldset>
          </ModalScrollBody>
          <ModalFooter>
            <Button variant="ghost" onClick={close} disabled={step === 'generating'}>
              {t('aujourdhui.crj.annuler')}
            </Button>
            <Button loading={step === 'generating'} disabled={lecture !== 'ready'} onClick={(e) => void generate(e.currentTarget.closest('[role="dialog"]'))}>
              {t('aujourdhui.crj.generer')}
            </Button>
          </ModalFooter>
        </>
      )}
    </Modal>
  );
}

type Update = <K extends keyof CompteRenduFormState>(field: K, value: CompteRenduFormState[K]) => void;

function CompteRenduForm({ form, update, activites }: { form: CompteRenduFormState; update: Update; activites: ActiviteCompteRendu[] }) {
  const { t } = useTranslation();

  const text = (field: TextFieldName, label: string, placeholder?: string) => (
    <Input label={label} placeholder={placeholder} value={form[field]} onChange={(e) => update(field, e.target.value)} />
  );
  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-col gap-1">
        <div className="flex items-center gap-3">
          <input
            id="crj-inclure-activites"
            type="checkbox"
            className="size-5 accent-primary"
            checked={form.inclureActivites}
            aria-label={t('aujourdhui.crj.inclure_activites.aria_label')}
            onChange={(e) => update('inclureActivites', e.target.checked)}
          />
          <label htmlFor="crj-inclure-activites" className="font-medium">
            {t('aujourdhui.crj.inclure_activites.label')}
          </label>
        </div>
        <p className="text-sm text-muted-foreground">
          {activites.length > 0
            ? t('aujourdhui.crj.inclure_activites.avec_n', { n: activites.length })
            : t('aujourdhui.crj.inclure_activites.aucune')}
        </p>
        {form.inclureActivites && activites.length > 0 && (
          <ul className="ml-8 list-disc text-sm">
            {activites.map((a, i) => {
              const note = a.note?.trim() ?? '';
              return <li key={i}>{note ? `${a.titre} — « ${note} »` : a.titre}</li>;
            })}
          </ul>
        )}
      </div>

      <div className="grid grid-cols-2 gap-3">
        <TimeField label={t('aujourdhui.crj.arrivee')} value={form.arrivee} onValueChange={(value) => update('arrivee', value)} />
        <TimeField label={t('aujourdhui.crj.depart')} value={form.depart} onValueChange={(value) => update('depart', value)} />
      </div>

      <Group label={t('aujourdhui.crj.repas_midi')}>
        <Chips options={APPETITS_CRJ} value={form.repasAppetit} onChange={(v) => update('repasAppetit', v)} />
        {text('repasNote', t('aujourdhui.crj.precision_facultatif'), t('aujourdhui.crj.repas_note_placeholder'))}
      </Group>

      <Group label={t('aujourdhui.crj.gouter')}>
        <Chips options={APPETITS_CRJ} value={form.gouterAppetit} onChange={(v) => update('gouterAppetit', v)} />
        {text('gouterNote', t('aujourdhui.crj.precision_facultatif'), t('aujourdhui.crj.gouter_note_placeholder'))}
      </Group>

      {text('biberons', t('aujourdhui.crj.biberons'), t('aujourdhui.crj.biberons_placeholder'))}
      {text('sieste', t('aujourdhui.crj.siestes'), t('aujourdhui.crj.siestes_placeholder'))}

      <Group label={t('aujourdhui.crj.hygiene')}>
        {text('change', t('aujourdhui.crj.changes'), t('aujourdhui.crj.changes_placeholder'))}
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-sm font-medium">{t('common.libelle', { libelle: t('aujourdhui.crj.selles') })}</span>
          <Chips options={SELLES_CRJ} value={form.selles} onChange={(v) => update('selles', v)} />
        </div>
      </Group>

      <Group label={t('aujourdhui.crj.humeur_label')}>
        <Chips
          options={HUMEURS_CRJ.map((key) => ({ value: t(key), key }))}
          value={form.humeur === '' ? null : form.humeur}
          onChange={(v) => update('humeur', v ?? '')}
        />
      </Group>

      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
        {text('temperature', t('aujourdhui.crj.temperature'), t('aujourdhui.crj.temperature_placeholder'))}
        {text('sante', t('aujourdhui.crj.sante'), t('aujourdhui.crj.sante_placeholder'))}
      </div>

      <Textarea
        label={t('aujourdhui.crj.mot_am')}
        placeholder={t('aujourdhui.crj.mot_am_placeholder')}
        value={form.motLibre}
        onChange={(e) => update('motLibre', e.target.value)}
      />
      {text('affaires', t('aujourdhui.crj.affaires'), t('aujourdhui.crj.affaires_placeholder'))}
    </div>
  );
}

type TextFieldName = 'repasNote' | 'gouterNote' | 'biberons' | 'sieste' | 'change' | 'temperature' | 'sante' | 'affaires';

function Group({ label, children }: { label: string; children: ReactNode }) {
  const id = useId();
  return (
    <div role="group" aria-labelledby={id} className="flex flex-col gap-2">
      <span id={id} className="font-medium">
        {label}
      </span>
      {children}
    </div>
  );
}

/** Toggle chips: pressing the chosen one clears the choice. */
function Chips<V extends string>({
  options,
  value,
  onChange,
}: {
  options: ReadonlyArray<{ value: V; key: string }>;
  value: V | null;
  onChange: (value: V | null) => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap gap-2">
      {options.map((option) => {
        const pressed = option.value === value;
        return (
          <button
            key={option.key}
            type="button"
            aria-pressed={pressed}
            onClick={() => onChange(pressed ? null : option.value)}
            className={cn(
              'rounded-full border-2 px-3 py-1.5 text-sm font-medium transition-colors',
              'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
              pressed ? 'border-primary bg-primary text-primary-foreground' : 'border-border bg-card hover:bg-muted',
            )}
          >
            {t(option.key)}
          </button>
        );
      })}
    </div>
  );
}
