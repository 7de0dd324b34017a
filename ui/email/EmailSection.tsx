// Settings section where the childminder sets up the sending of reports by e-mail: provider,
// sender, password (an app password for some providers), advanced server settings, save, test
// and removal.
import { CircleCheck, Mail, Trash2 } from 'lucide-react';
import { useEffect, useState, type MouseEvent, type ReactNode } from 'react';
import { isDesktopRuntime, openUrl } from '../host';
import { useTranslation } from '../app/i18n';
import { Button, Card, ConfirmDialog, EmailInput, Input, LeaveDialog, checkFields, toast, useAction, useLeaveGuards, useLoad } from '../app/kit';
import { isDirty, missingFields, presetOf, useEmailStore } from './emailStore';
import { SMTP_PROVIDERS, explainSmtpError, portSecurityMismatch, type SmtpProvider } from './smtpMailer';

const EXPLAINED_ERROR_DURATION = 12_000;

const SELECT_CLASSES =
  'h-12 w-full rounded-2xl border-2 border-input bg-card px-4 text-base text-foreground ' +
  'focus-visible:border-ring focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background ' +
  'disabled:cursor-not-allowed disabled:bg-muted disabled:opacity-70';

function ExternalLink({ url }: { url: string }) {
  const [open] = useAction({ tag: 'EmailSection open link', errorKey: 'reglages.email.open_link_error' }, openUrl);
  return (
    <a
      href={url}
      target="_blank"
      rel="noopener noreferrer"
      className="font-medium text-primary underline underline-offset-2"
      onClick={(event) => {
        // The window opens no second browsing context: the address goes to the system's browser.
        if (!isDesktopRuntime()) return;
        event.preventDefault();
        void open(url);
      }}
    >
      {url.replace(/^https:\/\//, '')}
    </a>
  );
}

export function EmailProviderGuide({ provider }: { provider: SmtpProvider }) {
  const { t } = useTranslation();
  const values = { provider: provider.label };
  if (provider.id === 'custom') {
    return <p className="text-sm text-muted-foreground">{t('reglages.email.guide_custom')}</p>;
  }
  if (provider.needsAppPassword) {
    return (
      <div className="flex flex-col gap-2 rounded-2xl border-2 border-accent/40 bg-accent/10 p-4 text-sm">
        <p className="font-semibold">{t('reglages.email.guide_app_password_title', values)}</p>
        <p>{t('reglages.email.guide_app_password_intro', values)}</p>
        <ol className="flex list-decimal flex-col gap-1 pl-5">
          <li>{t('reglages.email.guide_app_password_step1', values)}</li>
          <li>
            {t('reglages.email.guide_app_password_step2', values)}{' '}
            {provider.appPasswordUrl && <ExternalLink url={provider.appPasswordUrl} />} ;
          </li>
          <li>{t('reglages.email.guide_app_password_step3', values)}</li>
          <li>{t('reglages.email.guide_app_password_step4', values)}</li>
        </ol>
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-1 rounded-2xl border-2 border-success/40 bg-success/10 p-4 text-sm">
      <p className="font-semibold">{t('reglages.email.guide_simple_title', values)}</p>
      <p>
        {t('reglages.email.guide_simple_intro', values)} <strong>{t('reglages.email.guide_simple_strong')}</strong>{' '}
        {t('reglages.email.guide_simple_suffix')}
      </p>
    </div>
  );
}

function NativeSelect(props: {
  id: string;
  label: ReactNode;
  value: string;
  disabled?: boolean;
  onChange: (value: string) => void;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={props.id} className="text-sm font-medium text-foreground">
        {props.label}
      </label>
      <select
        id={props.id}
        className={SELECT_CLASSES}
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onChange(e.target.value)}
      >
        {props.children}
      </select>
    </div>
  );
}

/** The store's actions; they keep one identity, so the page reads them when it calls them. */
const actions = () => useEmailStore.getState();

export function EmailSection() {
  const { t } = useTranslation();
  const state = useEmailStore();
  const { form, password, passwordStored } = state;
  const { host, port, security, fromName, fromEmail, username } = form;
  const [confirmOpen, setConfirmOpen] = useState(false);

  const { failed, reload } = useLoad(() => actions().load(), [], { tag: 'EmailSection load', errorKey: 'reglages.email.load_error' });
  // The typed password goes with the page.
  useEffect(() => () => actions().close(), []);
  const dirty = isDirty(state);
  useLeaveGuards(dirty);

  const preset = presetOf(form.providerId);
  const isCustom = form.providerId === 'custom';

  const [runSave, saving] = useAction(
    { tag: 'EmailSection save', errorKey: 'reglages.email.save.error', successKey: 'reglages.email.save.success' },
    () => actions().save(),
  );
  const [runTest, testing] = useAction(
    {
      tag: 'EmailSection test',
      errorKey: 'reglages.email.test.failure',
      explainError: explainSmtpError,
      errorDuration: EXPLAINED_ERROR_DURATION,
    },
    async () => {
      if (await actions().test()) toast.success(t('reglages.email.test.success'));
      else toast.error(t('reglages.email.test.failure'));
    },
  );
  const [runRemove] = useAction(
    { tag: 'EmailSection clear', errorKey: 'reglages.email.clear.error', successKey: 'reglages.email.clear.success' },
    () => actions().remove(),
  );

  const save = async (e: MouseEvent<HTMLButtonElement>) => {
    if (!checkFields(e.currentTarget.closest('[data-email-form]'))) return;
    if (missingFields(form)) {
      toast.error(t('reglages.email.save.missing_fields'));
      return;
    }
    await runSave();
  };

  const test = async (e: MouseEvent<HTMLButtonElement>) => {
    if (!checkFields(e.currentTarget.closest('[data-email-form]'))) return;
    if (missingFields(form)) {
      toast.error(t('reglages.email.test.missing_fields'));
      return;
    }
    await runTest();
  };

  const remove = async () => {
    await runRemove();
    setConfirmOpen(false);
  };

  if (!state.loaded) {
    if (!failed) return <p className="text-muted-foreground">{t('reglages.email.loading')}</p>;
    return (
      <div className="flex flex-col items-start gap-3">
        <p className="text-muted-foreground">{t('reglages.email.load_error')}</p>
        <Button variant="secondary" onClick={() => void reload()}>
          {t('reglages.email.load_retry')}
        </Button>
      </div>
    );
  }

  const passwordPlaceholder = passwordStored
    ? t('reglages.email.password_placeholder_already_set')
    : preset.needsAppPassword
      ? t('reglages.email.password_placeholder_app_password')
      : t('reglages.email.password_placeholder_regular');

  return (
    <div className="flex flex-col gap-6">
      <LeaveDialog dirty={dirty} />
      <Card className="flex flex-col gap-3 p-6">
        <h2 className="text-xl font-semibold">{t('reglages.email.title')}</h2>
        <p className="text-muted-foreground">
          {t('reglages.email.description_prefix')} <strong>{t('reglages.email.description_strong')}</strong>
          {t('reglages.email.description_suffix')}
        </p>
        {passwordStored && (
          <div className="flex items-start gap-2 rounded-2xl border-2 border-success/40 bg-success/10 p-3 text-sm">
            <CircleCheck aria-hidden="true" className="size-5 shrink-0 text-success" />
            <span>{t('reglages.email.configured_notice')}</span>
          </div>
        )}
      </Card>

      <Card data-email-form className="flex flex-col gap-5 p-6">
        <NativeSelect
          id="email-provider"
          label={t('reglages.email.provider_label')}
          value={form.providerId}
          onChange={actions().chooseProvider}
        >
          {SMTP_PROVIDERS.map((p) => (
            <option key={p.id} value={p.id}>
              {p.id === 'custom' ? t('reglages.email.provider_custom') : p.label}
            </option>
          ))}
        </NativeSelect>

        <EmailProviderGuide provider={preset} />

        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          <Input
            label={t('reglages.email.from_name_label')}
            placeholder="Marie Dupont"
            autoComplete="name"
            value={fromName}
            onChange={(e) => actions().edit({ fromName: e.target.value })}
          />
          <EmailInput
            label={t('reglages.email.from_email_label')}
            placeholder="marie.dupont@exemple.fr"
            autoComplete="email"
            value={fromEmail}
            onChange={(e) => actions().edit({ fromEmail: e.target.value })}
          />
        </div>

        <Input
          type="password"
          label={t('reglages.email.password_label')}
          placeholder={passwordPlaceholder}
          hint={
            preset.needsAppPassword
              ? t('reglages.email.password_hint_app_password')
              : t('reglages.email.password_hint_regular')
          }
          autoComplete="off"
          spellCheck={false}
          value={password}
          onChange={(e) => actions().typePassword(e.target.value)}
        />

        <details className="rounded-2xl border-2 border-border p-4">
          <summary className="cursor-pointer font-medium">{t('reglages.email.advanced_summary')}</summary>
          <div className="mt-4 flex flex-col gap-4">
            <Input
              label={t('reglages.email.username_label')}
              placeholder={t('reglages.email.username_placeholder')}
              autoComplete="off"
              value={username}
              onChange={(e) => actions().edit({ username: e.target.value })}
            />
            <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
              <Input
                label={t('reglages.email.smtp_host_label')}
                placeholder="smtp.exemple.fr"
                disabled={!isCustom}
                value={host}
                onChange={(e) => actions().edit({ host: e.target.value })}
              />
              <Input
                type="number"
                label={t('reglages.email.smtp_port_label')}
                disabled={!isCustom}
                value={String(port)}
                onChange={(e) => {
                  const n = parseInt(e.target.value, 10);
                  actions().edit({ port: Number.isNaN(n) ? 0 : n });
                }}
              />
              <NativeSelect
                id="email-security"
                label={t('reglages.email.smtp_security_label')}
                value={security}
                disabled={!isCustom}
                onChange={(v) => actions().edit({ security: v === 'ssl' ? 'ssl' : 'starttls' })}
              >
                <option value="starttls">STARTTLS (587)</option>
                <option value="ssl">SSL/TLS (465)</option>
              </NativeSelect>
            </div>
          </div>
        </details>

        {portSecurityMismatch(port, security) && (
          <p role="status" className="rounded-lg border border-warning bg-warning/15 px-3 py-2 text-sm text-warning-foreground">
            {t('reglages.email.warning.port_security', {
              port,
              security: security === 'ssl' ? 'SSL/TLS' : 'STARTTLS',
            })}
          </p>
        )}

        <div className="flex flex-wrap gap-3">
          <Button icon={<Mail aria-hidden="true" className="size-5" />} loading={saving} onClick={save}>
            {t('reglages.common.save')}
          </Button>
          <Button variant="secondary" loading={testing} onClick={test}>
            {t('reglages.email.test_btn')}
          </Button>
          {passwordStored && (
            <Button
              variant="ghost"
              icon={<Trash2 aria-hidden="true" className="size-5" />}
              onClick={() => setConfirmOpen(true)}
            >
              {t('reglages.email.remove_config_btn')}
            </Button>
          )}
        </div>
      </Card>

      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        tone="danger"
        title={t('reglages.email.confirm_remove_title')}
        description={t('reglages.email.confirm_remove_description')}
        confirmLabel={t('reglages.email.confirm_remove_confirm')}
        cancelLabel={t('reglages.common.cancel')}
        onConfirm={remove}
      />
    </div>
  );
}
