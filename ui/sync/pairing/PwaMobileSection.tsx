// Settings section "appli mobile": a pairing code for the companion application, as a QR code of
// the pairing link with its PIN beside it, valid for ten minutes. Nothing of a code is kept here
// apart from its audit row: leaving the section forgets it.
import { QrCode as QrCodeIcon, RefreshCw, Smartphone, TriangleAlert } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from '../../app/i18n';
import { Button, Card, QrCode, SectionHeader } from '../../app/kit';
import { loadCompanionOrigin } from './companionOrigin';
import { getOrCreateJournalKeyBase64, markJournalKeyShared } from '../journal/journalKeys';
import {
  PAIRING_VALIDITY_MINUTES,
  PAIRING_VALIDITY_SECONDS,
  buildPairingPayload,
  createPairingChallenge,
  getDesktopPairingId,
  pairingLink,
  type PairingChallenge,
} from './pairing';
import { SyncUnavailable } from '../SyncUnavailable';
import { useOfferedProviders } from '../cloud/useOfferedProviders';

type SectionState =
  | { kind: 'idle' }
  | { kind: 'generating' }
  | { kind: 'displayed'; code: ShownCode; remaining: number }
  | { kind: 'expired' }
  | { kind: 'error'; message: string };

/** Whole minutes, a colon and the seconds on two digits: 9:05. */
export function formatRemaining(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

interface ShownCode {
  challenge: PairingChallenge;
  link: string;
}

async function makeCode(): Promise<ShownCode> {
  const origin = await loadCompanionOrigin();
  const id = getDesktopPairingId();
  const journalKey = await getOrCreateJournalKeyBase64();
  await markJournalKeyShared();
  const challenge = await createPairingChallenge(buildPairingPayload(id, { journalKey }));
  return { challenge, link: pairingLink(challenge, origin) };
}

// Each tick counts one second down; the countdown follows the ticks, not the clock.
function tick(state: SectionState): SectionState {
  if (state.kind !== 'displayed') return state;
  return state.remaining - 1 <= 0 ? { kind: 'expired' } : { ...state, remaining: state.remaining - 1 };
}

export function PwaMobileSection() {
  const { t } = useTranslation();
  const [state, setState] = useState<SectionState>({ kind: 'idle' });
  // The phone joins through the shared cloud: a build that reaches none hands out no code.
  const offered = useOfferedProviders();
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const generate = useCallback(async () => {
    setState({ kind: 'generating' });
    try {
      const code = await makeCode();
      if (mounted.current) setState({ kind: 'displayed', code, remaining: PAIRING_VALIDITY_SECONDS });
    } catch (error) {
      console.error('[pairing] code generation failed:', error);
      if (mounted.current) setState({ kind: 'error', message: error instanceof Error ? error.message : String(error) });
    }
  }, []);

  const shownCode = state.kind === 'displayed' ? state.code : null;
  useEffect(() => {
    if (!shownCode) return;
    const timer = setInterval(() => setState(tick), 1000);
    return () => clearInterval(timer);
  }, [shownCode]);

  return (
    <div className="flex flex-col gap-6">
      <SectionHeader title={t('reglages.sync.pwa_title')} description={t('reglages.sync.pwa_description')} />

      <Card className="flex flex-col gap-4">
        <div className="flex items-start gap-3">
          <Smartphone aria-hidden="true" className="mt-1 size-6 shrink-0 text-primary" />
          <div className="flex flex-col gap-1">
            <h3 className="text-xl font-semibold">{t('reglages.sync.pwa_connect_device_title')}</h3>
            <p className="text-base text-muted-foreground">{t('reglages.sync.pwa_connect_device_description')}</p>
          </div>
        </div>

        {state.kind === 'idle' && offered?.length === 0 && (
          <SyncUnavailable descriptionKey="reglages.sync.pwa_unavailable_description" />
        )}

        {state.kind === 'idle' && offered !== null && offered.length > 0 && (
          <div>
            <Button icon={<QrCodeIcon aria-hidden="true" className="size-5" />} onClick={() => void generate()}>
              {t('reglages.sync.pwa_generate_qr_btn')}
            </Button>
          </div>
        )}

        {state.kind === 'generating' && (
          <p role="status" className="text-base text-muted-foreground">
            {t('reglages.sync.pwa_generating')}
          </p>
        )}

        {state.kind === 'displayed' && (
          <CodeDisplay code={state.code} remaining={state.remaining} onRefresh={() => void generate()} />
        )}

        {state.kind === 'expired' && (
          <div className="flex flex-col gap-3 rounded-2xl border border-warning bg-warning/10 p-4">
            <p className="flex items-center gap-2 font-semibold">
              <TriangleAlert aria-hidden="true" className="size-5 shrink-0" />
              {t('reglages.sync.pwa_qr_expired_title')}
            </p>
            <p className="text-sm">{t('reglages.sync.pwa_qr_expired_description', { n: PAIRING_VALIDITY_MINUTES })}</p>
            <div>
              <Button variant="secondary" icon={<RefreshCw aria-hidden="true" className="size-5" />} onClick={() => void generate()}>
                {t('reglages.sync.pwa_generate_new_code_btn')}
              </Button>
            </div>
          </div>
        )}

        {state.kind === 'error' && (
          <div role="alert" className="flex flex-col gap-1 rounded-2xl border border-destructive/40 bg-destructive/5 p-4 text-destructive">
            <p className="font-semibold">{t('reglages.sync.pwa_error_title')}</p>
            <p className="text-sm">{state.message}</p>
          </div>
        )}
      </Card>
    </div>
  );
}

function CodeDisplay({ code, remaining, onRefresh }: { code: ShownCode; remaining: number; onRefresh: () => void }) {
  const { t } = useTranslation();
  const { challenge, link } = code;
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-6 md:flex-row md:items-start">
        <div className="self-start rounded-2xl border bg-white p-3">
          <QrCode value={link} size={224} />
        </div>
        <ol className="flex min-w-0 flex-1 list-decimal flex-col gap-4 pl-5">
          <li className="flex flex-col gap-1">
            <span>{t('reglages.sync.pwa_step1')}</span>
            <code data-testid="pairing-link" className="break-all font-mono text-xs text-muted-foreground">
              {link}
            </code>
          </li>
          <li className="flex flex-col gap-2">
            <span>{t('reglages.sync.pwa_step2')}</span>
            <span
              aria-label={t('reglages.sync.pwa_pin_aria', { pin: challenge.pin.split('').join(' ') })}
              className="self-start rounded-xl border-2 px-4 py-2 font-mono text-3xl font-bold tracking-[0.4em]"
            >
              {challenge.pin}
            </span>
          </li>
          <li>{t('reglages.sync.pwa_step3')}</li>
        </ol>
      </div>
      <p className="text-sm text-muted-foreground">
        {t('reglages.sync.pwa_expires_prefix')} <strong data-testid="pairing-remaining">{formatRemaining(remaining)}</strong>
        {t('reglages.sync.pwa_expires_suffix')}
      </p>
      <div>
        <Button size="sm" variant="secondary" icon={<RefreshCw aria-hidden="true" className="size-4" />} onClick={onRefresh}>
          {t('reglages.sync.pwa_refresh_btn')}
        </Button>
      </div>
    </div>
  );
}
