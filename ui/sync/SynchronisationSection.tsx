// Settings section "synchronisation": the state of the cloud connection, the page's sync
// actions, and the conflicts the merger recorded. The store keeps its state across navigation;
// the section refreshes it each time it is shown.
import { Cloud, CloudOff, RefreshCw, TriangleAlert } from 'lucide-react';
import { useEffect, useState } from 'react';
import { isDesktopRuntime } from '../host';
import { intlLocale, useTranslation } from '../app/i18n';
import { Button, Card, ConfirmDialog, SectionHeader, cn, toast, useAction } from '../app/kit';
import type { SyncConflict } from './journal/bookkeeping';
import { connectCloudProvider, persistCloudConnection } from './cloudConnection';
import type { CloudProviderId } from './cloud/cloudSettings';
import { describeSyncConflict, type ConflictDetails, type ConflictSides, type ShownValue } from './journal/conflictDetails';
import { ConflictSettledElsewhereError } from './journal/conflictResolution';
import type { SyncProgress } from './syncEngine';
import { useSyncStore } from './syncStore';
import { SyncUnavailable } from './SyncUnavailable';
import { useOfferedProviders } from './cloud/useOfferedProviders';

const PROVIDER_LABELS: Record<string, string> = { 'google-drive': 'Google Drive', dropbox: 'Dropbox' };
const TABLE_LABEL_KEYS: Record<string, string> = {
  enfants: 'reglages.sync.table_enfants',
  materiel: 'reglages.sync.table_materiel',
  planning: 'reglages.sync.table_planning',
};

/** The provider as the page names it; an empty one is "your cloud". */
export function providerLabel(provider: string | null, yourCloud: string): string {
  const label = provider === null ? '' : (PROVIDER_LABELS[provider] ?? provider);
  return label === '' ? yourCloud : label;
}

/** The first 12 characters of the folder id, always followed by an ellipsis. */
export function shortFolderId(folderId: string): string {
  return `${folderId.slice(0, 12)}…`;
}

/** Day, short month, hours and minutes in the interface's locale; the stored text when it is no date. */
export function formatSyncDate(stored: string, locale: string): string {
  try {
    const date = new Date(stored);
    if (Number.isNaN(date.getTime())) return stored;
    return date.toLocaleString(locale, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
  } catch {
    return stored;
  }
}

/** A calendar date "YYYY-MM-DD" read from its local fields, as the interface's locale writes it. */
function formatCalendarDate(isoDate: string, locale: string): string {
  const [y, m, d] = isoDate.split('-').map(Number);
  const date = new Date(y, m - 1, d);
  return Number.isNaN(date.getTime()) ? isoDate : date.toLocaleDateString(locale, { day: 'numeric', month: 'long', year: 'numeric' });
}

export function SynchronisationSection() {
  const { t } = useTranslation();
  const state = useSyncStore();
  const [confirmOpen, setConfirmOpen] = useState(false);

  useEffect(() => {
    void useSyncStore.getState().refresh();
  }, []);

  const [disconnect, disconnecting] = useAction(
    { tag: 'SynchronisationSection disconnect', errorKey: 'reglages.sync.disconnect_error' },
    async () => {
      await useSyncStore.getState().disconnect();
      setConfirmOpen(false);
    },
  );

  const [discardUnreadable, discarding] = useAction(
    { tag: 'SynchronisationSection discard', errorKey: 'reglages.sync.unreadable_discard_error' },
    () => useSyncStore.getState().discardUnreadable(),
  );

  return (
    <div className="flex flex-col gap-6">
      <SectionHeader title={t('reglages.sync.title')} description={t('reglages.sync.description')} />

      <Card className="flex flex-col gap-4">
        {!state.loaded ? (
          <p className="text-base text-muted-foreground">{t('reglages.sync.loading')}</p>
        ) : state.connected ? (
          <ConnectedBlock onDisconnect={() => setConfirmOpen(true)} />
        ) : (
          <NotConnectedBlock />
        )}

        {state.connected && state.encryptionIncomplete && (
          <div className="flex gap-3 rounded-2xl border border-warning bg-warning/10 p-4">
            <TriangleAlert aria-hidden="true" className="size-5 shrink-0" />
            <div className="flex flex-col gap-1">
              <p className="font-semibold">{t('reglages.sync.encryption_incomplete_title')}</p>
              <p className="text-sm">{t('reglages.sync.encryption_incomplete_desc')}</p>
            </div>
          </div>
        )}
        {state.connected && state.unreadableFiles > 0 && (
          <div className="flex gap-3 rounded-2xl border border-warning bg-warning/10 p-4">
            <TriangleAlert aria-hidden="true" className="size-5 shrink-0" />
            <div className="flex flex-col gap-2">
              <p className="font-semibold">{t('reglages.sync.unreadable_title')}</p>
              <p className="text-sm">{t('reglages.sync.unreadable_desc', { n: state.unreadableFiles })}</p>
              <Button variant="secondary" size="sm" className="self-start" loading={discarding} onClick={() => void discardUnreadable()}>
                {t('reglages.sync.unreadable_discard')}
              </Button>
            </div>
          </div>
        )}
        {state.failure && !state.syncing && (
          <p role="alert" className="text-sm font-medium text-destructive">
            {t(`reglages.sync.${state.failure}`)}
          </p>
        )}
        {state.error && (
          <p role="alert" className="text-sm font-medium text-destructive">
            {state.error}
          </p>
        )}
      </Card>

      {state.conflicts.length > 0 && <ConflictsCard conflicts={state.conflicts} />}

      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        title={t('reglages.sync.disconnect_confirm')}
        confirmLabel={t('reglages.sync.disconnect_btn')}
        cancelLabel={t('reglages.common.cancel')}
        tone="danger"
        loading={disconnecting}
        onConfirm={() => void disconnect()}
      />
    </div>
  );
}

/**
 * Signs in, stores the connection, shows it, then starts the first cycle without waiting for it.
 * A failure shows in the section's own red panel rather than as a passing toast: the user may be
 * in the browser when it comes, and must still find it on returning.
 */
function useCloudSignIn() {
  const [connecting, setConnecting] = useState<CloudProviderId | null>(null);
  const [error, setError] = useState<string | null>(null);
  async function connect(provider: CloudProviderId): Promise<void> {
    setError(null);
    setConnecting(provider);
    try {
      const { credentials, folderId } = await connectCloudProvider(provider, isDesktopRuntime());
      await persistCloudConnection({ provider, credentials, folderId });
      await useSyncStore.getState().refresh();
      void useSyncStore.getState().syncNow();
    } catch (failure) {
      console.error('[sync] cloud connection failed:', failure);
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setConnecting(null);
    }
  }
  return { connecting, error, connect };
}

/**
 * Without a connection: the clouds this build can sign in to, each only with its registration, so
 * that no button is offered that can only fail; a build with none says that sync is not available.
 */
function NotConnectedBlock() {
  const { t } = useTranslation();
  const offered = useOfferedProviders();
  const { connecting, error, connect } = useCloudSignIn();
  const cloudIcon = <Cloud aria-hidden="true" className="size-5" />;
  if (offered === null) return <p className="text-base text-muted-foreground">{t('reglages.sync.loading')}</p>;
  if (offered.length === 0) return <SyncUnavailable descriptionKey="reglages.sync.unavailable_description" />;
  const googleOffered = offered.includes('google-drive');
  const dropboxOffered = offered.includes('dropbox');
  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-start gap-3">
        <CloudOff aria-hidden="true" className="mt-1 size-6 shrink-0 text-muted-foreground" />
        <div className="flex flex-col gap-1">
          <h3 className="text-xl font-semibold">{t('reglages.sync.no_cloud_title')}</h3>
          <p className="text-base text-muted-foreground">{t('reglages.sync.no_cloud_description')}</p>
        </div>
      </div>
      <div className="flex flex-wrap gap-3">
        {googleOffered && (
          <Button icon={cloudIcon} loading={connecting === 'google-drive'} disabled={connecting !== null} onClick={() => void connect('google-drive')}>
            {connecting === 'google-drive' ? t('reglages.sync.connecting') : t('reglages.sync.connect_google_btn')}
          </Button>
        )}
        {dropboxOffered && (
          <Button
            variant={googleOffered ? 'secondary' : 'primary'}
            icon={cloudIcon}
            loading={connecting === 'dropbox'}
            disabled={connecting !== null}
            onClick={() => void connect('dropbox')}
          >
            {connecting === 'dropbox' ? t('reglages.sync.connecting') : t('reglages.sync.connect_dropbox_btn')}
          </Button>
        )}
      </div>
      {googleOffered && dropboxOffered && <p className="text-sm text-muted-foreground">{t('reglages.sync.connect_choice_hint')}</p>}
      {connecting !== null && (
        <p role="status" className="text-sm font-medium">
          {t('reglages.sync.connect_waiting_browser')}
        </p>
      )}
      {error !== null && (
        <div role="alert" className="flex flex-col gap-1 rounded-2xl border border-destructive/40 bg-destructive/5 p-4 text-destructive">
          <p className="font-semibold">{t('reglages.sync.connect_error_title')}</p>
          <p className="text-sm">{error}</p>
        </div>
      )}
    </div>
  );
}

function ConnectedBlock({ onDisconnect }: { onDisconnect: () => void }) {
  const { t } = useTranslation();
  const state = useSyncStore();
  const lines: [string, string][] = [
    [t('reglages.sync.last_sync_label'), state.lastSyncAt ? formatSyncDate(state.lastSyncAt, intlLocale()) : t('reglages.sync.never')],
    [t('reglages.sync.pending_label'), state.pendingOps === 0 ? t('reglages.sync.up_to_date') : t('reglages.sync.pending_count', { n: state.pendingOps })],
  ];
  if (state.folderId !== null && state.folderId !== '') lines.push([t('reglages.sync.folder_label'), shortFolderId(state.folderId)]);
  return (
    <div className="flex flex-col gap-4">
      <h3 className="flex items-center gap-3 text-xl font-semibold">
        <Cloud aria-hidden="true" className="size-6 text-success" />
        {t('reglages.sync.connected_to', { provider: providerLabel(state.provider, t('reglages.sync.your_cloud')) })}
      </h3>
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
        {lines.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-muted-foreground">{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <div className="flex flex-wrap gap-3">
        <Button
          icon={<RefreshCw aria-hidden="true" className={cn('size-5', state.syncing && 'animate-spin')} />}
          disabled={state.syncing}
          onClick={() => void useSyncStore.getState().syncNow()}
        >
          {state.syncing ? t('reglages.sync.syncing') : t('reglages.sync.sync_now_btn')}
        </Button>
        <Button variant="secondary" disabled={state.syncing} onClick={() => void useSyncStore.getState().resendLibrary()}>
          {t('reglages.sync.resend_library_btn')}
        </Button>
        <Button variant="secondary" onClick={onDisconnect}>
          {t('reglages.sync.disconnect_btn')}
        </Button>
      </div>
      {state.syncing && state.progress && <ProgressLine progress={state.progress} />}
      <p className="text-sm text-muted-foreground">{t('reglages.sync.resend_library_hint')}</p>
    </div>
  );
}

function ProgressLine({ progress }: { progress: SyncProgress }) {
  const { t } = useTranslation();
  return (
    <p role="status" className="text-sm text-muted-foreground">
      {t('reglages.sync.progress', {
        sent: progress.sent,
        pending: progress.pendingAtStart,
        read: progress.filesRead,
        files: progress.filesToRead,
      })}
    </p>
  );
}

function ConflictsCard({ conflicts }: { conflicts: SyncConflict[] }) {
  const { t } = useTranslation();
  const [resolve] = useAction(
    { tag: 'SynchronisationSection resolve', errorKey: 'reglages.sync.resolve_error' },
    (id: number, choice: 'local' | 'remote') =>
      useSyncStore
        .getState()
        .resolveConflict(id, choice)
        .catch((error: unknown) => {
          // A later version from another device closed it meanwhile: nothing failed.
          if (!(error instanceof ConflictSettledElsewhereError)) throw error;
          toast.info(t('reglages.sync.settled_elsewhere'));
        }),
  );
  return (
    <Card className="flex flex-col gap-3">
      <h3 className="flex items-center gap-2 text-xl font-semibold">
        <TriangleAlert aria-hidden="true" className="size-5 text-warning" />
        {t('reglages.sync.conflicts_title', { n: conflicts.length })}
      </h3>
      <p className="text-sm text-muted-foreground">{t('reglages.sync.conflicts_description')}</p>
      <ul className="flex flex-col divide-y">
        {conflicts.map((c) => (
          <ConflictLine key={c.id} conflict={c} onResolve={(choice) => void resolve(c.id, choice)} />
        ))}
      </ul>
    </Card>
  );
}

const SIDES_KEYS: Record<ConflictSides, string> = {
  both_edited: 'reglages.sync.conflict_both_sides',
  deleted_here: 'reglages.sync.conflict_deleted_here',
  deleted_there: 'reglages.sync.conflict_deleted_there',
};

function ConflictLine({ conflict, onResolve }: { conflict: SyncConflict; onResolve: (choice: 'local' | 'remote') => void }) {
  const { t } = useTranslation();
  const [details, setDetails] = useState<ConflictDetails | null>(null);
  useEffect(() => {
    let current = true;
    describeSyncConflict(conflict).then(
      (d) => current && setDetails(d),
      (error: unknown) => console.warn('[sync] conflict detail unreadable:', error),
    );
    return () => {
      current = false;
    };
  }, [conflict]);
  const label = TABLE_LABEL_KEYS[conflict.tableName] ? t(TABLE_LABEL_KEYS[conflict.tableName]) : conflict.tableName;
  const record = [details?.record, details?.date ? formatCalendarDate(details.date, intlLocale()) : null].filter(Boolean).join(', ');
  return (
    <li className="flex flex-col gap-2 py-2">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <span>
          <span className="font-medium">{label}</span>
          {record !== '' && <span className="font-medium">{` — ${record}`}</span>}
          {' · '}
          {t(SIDES_KEYS[details?.sides ?? 'both_edited'])}
        </span>
        <span className="flex gap-2">
          <Button size="sm" variant="secondary" onClick={() => onResolve('local')}>
            {t('reglages.sync.keep_mine')}
          </Button>
          <Button size="sm" onClick={() => onResolve('remote')}>
            {t('reglages.sync.take_other')}
          </Button>
        </span>
      </div>
      {details && details.fields.length > 0 && (
        <details className="text-sm">
          <summary className="cursor-pointer text-muted-foreground">{t('reglages.sync.conflict_details')}</summary>
          <table className="mt-2 w-full table-fixed border-collapse text-left">
            <thead>
              <tr className="text-muted-foreground">
                <th className="w-1/4 py-1 pr-2 font-normal" />
                <th className="py-1 pr-2 font-medium">{t('reglages.sync.conflict_mine')}</th>
                <th className="py-1 font-medium">{t('reglages.sync.conflict_other')}</th>
              </tr>
            </thead>
            <tbody>
              {details.fields.map((f) => (
                <tr key={f.name} className="align-top">
                  <th scope="row" className="py-1 pr-2 font-normal text-muted-foreground">{t(f.labelKey)}</th>
                  <td className="break-words py-1 pr-2">
                    <ConflictValue value={f.mine} />
                  </td>
                  <td className="break-words py-1">
                    <ConflictValue value={f.theirs} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </details>
      )}
    </li>
  );
}

function ConflictValue({ value }: { value: ShownValue }) {
  const { t } = useTranslation();
  switch (value.kind) {
    case 'text':
      return <>{value.text}</>;
    case 'flag':
      return <>{t(value.on ? 'reglages.sync.value_yes' : 'reglages.sync.value_no')}</>;
    case 'picture':
      return <img src={value.src} alt={t('reglages.sync.value_picture')} className="size-16 rounded object-cover" />;
    case 'none':
      return <span className="text-muted-foreground">{t('reglages.sync.value_none')}</span>;
  }
}
