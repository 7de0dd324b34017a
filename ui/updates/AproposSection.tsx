// Settings section "about": the version with a manual update check, what the program does, where
// its data lives, what it is built with, and its credits.
import { CircleCheck, Download, ExternalLink, Heart, RefreshCw, ShieldCheck } from 'lucide-react';
import { Fragment, version as reactVersion, useState, type ReactNode } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Card, Logo, SectionTitle, toast } from '../app/kit';
import { APP_VERSION } from '../app';
import { loadUpdateCheck, openDownloadPageOnDemand } from './onDemand';
import type { UpdateInfo } from './updateCheck';
import { UpdateNotes } from './UpdateNotes';

type CheckState =
  | { kind: 'idle' | 'checking' | 'uptodate' | 'unreachable' }
  | { kind: 'available'; update: UpdateInfo };

// What fills each role in this build; library names, not translated.
const STACK: [labelKey: string, text: string][] = [
  ['reglages.apropos.stack.interface.label', `react ${reactVersion.split('.')[0]} + tailwind css`],
  ['reglages.apropos.stack.desktop.label', 'gtk 3 + webkitgtk 4.1'],
  ['reglages.apropos.stack.db.label', 'sqlite local'],
  ['reglages.apropos.stack.ia.label', 'google ai studio (gemini)'],
  ['reglages.apropos.stack.meteo.label', 'open-meteo + api-adresse.data.gouv.fr'],
  ['reglages.apropos.stack.pdf.label', '@react-pdf/renderer (lazy)'],
];

const DATA_ITEMS = ['local', 'nocloud', 'keys', 'rgpd'] as const;

const CREDITS: [label: string, href: string][] = [
  ['google ai studio', 'https://aistudio.google.com/'],
  ['open-meteo', 'https://open-meteo.com/'],
  ['base adresse nationale', 'https://adresse.data.gouv.fr/'],
];

export function AproposSection() {
  return (
    <section className="flex flex-col gap-6" aria-labelledby="apropos-titre">
      <IdentityCard />
      <WhatCard />
      <DataCard />
      <StackCard />
      <CreditsCard />
    </section>
  );
}

function IdentityCard() {
  const { t } = useTranslation();
  const [state, setState] = useState<CheckState>({ kind: 'idle' });
  const [opening, setOpening] = useState(false);

  // The skipped version plays no part here: the user asked.
  const check = async () => {
    setState({ kind: 'checking' });
    try {
      const { checkForUpdate } = await loadUpdateCheck();
      const update = await checkForUpdate();
      setState(update ? { kind: 'available', update } : { kind: 'uptodate' });
    } catch (e) {
      console.warn('[apropos] version check failed:', e);
      setState({ kind: 'unreachable' });
    }
  };

  const download = async (update: UpdateInfo) => {
    setOpening(true);
    const opened = await openDownloadPageOnDemand(update.downloadUrl);
    setOpening(false);
    if (!opened) toast.error(t('common.update.open_error'));
  };

  return (
    <Card>
      <div className="flex flex-wrap items-center gap-5">
        <Logo size={64} />
        <div className="flex flex-col gap-1">
          <SectionTitle id="apropos-titre">mirabou</SectionTitle>
          <p className="text-base text-muted-foreground">{t('reglages.apropos.tagline')}</p>
          <p className="text-sm text-muted-foreground">{t('reglages.apropos.version', { version: APP_VERSION })}</p>
        </div>
      </div>
      <div className="mt-5 flex flex-wrap items-center gap-3 border-t pt-5">
        <Button
          variant="secondary"
          size="sm"
          loading={state.kind === 'checking'}
          icon={<RefreshCw aria-hidden="true" className="size-4" />}
          onClick={() => void check()}
        >
          {t('reglages.apropos.maj.verifier')}
        </Button>
        <div role="status" className="flex flex-wrap items-center gap-3 text-sm">
          {state.kind === 'uptodate' && (
            <span className="flex items-center gap-2">
              <CircleCheck aria-hidden="true" className="size-5 text-success" />
              {t('reglages.apropos.maj.a_jour', { version: APP_VERSION })}
            </span>
          )}
          {state.kind === 'unreachable' && (
            <span className="text-muted-foreground">{t('reglages.apropos.maj.injoignable')}</span>
          )}
          {state.kind === 'available' && (
            <>
              <span className="font-medium">{t('reglages.apropos.maj.disponible', { version: state.update.version })}</span>
              <Button
                size="sm"
                loading={opening}
                icon={<Download aria-hidden="true" className="size-4" />}
                onClick={() => void download(state.update)}
              >
                {t('reglages.apropos.maj.telecharger')}
              </Button>
            </>
          )}
        </div>
      </div>
      {state.kind === 'available' && state.update.notes && (
        <UpdateNotes notes={state.update.notes} className="mt-4 text-sm text-muted-foreground" />
      )}
    </Card>
  );
}

function CardHeading({ icon, children }: { icon?: ReactNode; children: ReactNode }) {
  return (
    <h3 className="mb-3 flex items-center gap-2 text-lg font-semibold text-primary">
      {icon}
      {children}
    </h3>
  );
}

function WhatCard() {
  const { t } = useTranslation();
  return (
    <Card>
      <CardHeading>{t('reglages.apropos.what.title')}</CardHeading>
      <p className="text-base">{t('reglages.apropos.what.body')}</p>
    </Card>
  );
}

function DataCard() {
  const { t } = useTranslation();
  return (
    <Card>
      <CardHeading icon={<ShieldCheck aria-hidden="true" className="size-5" />}>
        {t('reglages.apropos.data.title')}
      </CardHeading>
      <ul className="flex flex-col gap-2 text-base">
        {DATA_ITEMS.map((item) => (
          <li key={item}>
            <strong>{t(`reglages.apropos.data.${item}.label`)}</strong> {t(`reglages.apropos.data.${item}.body`)}
          </li>
        ))}
      </ul>
    </Card>
  );
}

function StackCard() {
  const { t } = useTranslation();
  return (
    <Card>
      <CardHeading>{t('reglages.apropos.stack.title')}</CardHeading>
      <ul className="grid gap-2 text-sm text-muted-foreground sm:grid-cols-2">
        {STACK.map(([labelKey, text]) => (
          <li key={labelKey}>
            <strong>{t(labelKey)}</strong> {text}
          </li>
        ))}
      </ul>
    </Card>
  );
}

// target="_blank": the host's page script hands such links to the system's browser.
function CreditsCard() {
  const { t } = useTranslation();
  return (
    <Card>
      <CardHeading icon={<Heart aria-hidden="true" className="size-5 text-accent" />}>
        {t('reglages.apropos.credits.title')}
      </CardHeading>
      <p className="text-base">{t('reglages.apropos.credits.body')}</p>
      <p className="mt-3 text-sm">
        {CREDITS.map(([label, href], i) => (
          <Fragment key={href}>
            {i > 0 && ' · '}
            <a
              href={href}
              target="_blank"
              rel="noopener noreferrer"
              className="inline-flex items-center gap-1 text-primary underline-offset-4 hover:underline"
            >
              {label}
              <ExternalLink aria-hidden="true" className="size-3" />
            </a>
          </Fragment>
        ))}
      </p>
    </Card>
  );
}
