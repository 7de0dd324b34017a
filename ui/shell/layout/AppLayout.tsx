import * as Dialog from '@radix-ui/react-dialog';
import { Menu, X } from 'lucide-react';
import { Suspense, useState } from 'react';
import { Outlet } from 'react-router';
import { useSaison, useSaisonPalette } from '../../catalogue/saison';
import { useTranslation } from '../../app/i18n';
import { Logo, overlayClasses } from '../../app/kit';
import { APP_VERSION } from '../../app';
import { useAppStore } from '../appStore';
import { MainNavigation } from './MainNavigation';
import { PageLoading } from './PageLoading';

const BRAND = 'mirabou';

/** The frame around every page: sidebar from 768 px, header and slide-in menu below. */
export function AppLayout() {
  const { t } = useTranslation();
  // The frame can show while the boot still runs (see AppRoot); pages wait for it.
  const ready = useAppStore((s) => s.ready);
  // Today's season colours the whole interface while the frame is shown.
  useSaisonPalette(useSaison().palette);
  return (
    <div className="min-h-screen bg-background">
      <aside
        data-app-sidebar
        aria-label={t('nav.aria.mainMenu')}
        className="fixed inset-y-0 left-0 hidden w-60 flex-col gap-6 border-r bg-card py-6 md:flex"
      >
        <div className="flex flex-col gap-1 px-6">
          <div className="flex items-center gap-3">
            <Logo size={44} />
            <span className="font-heading text-2xl font-extrabold tracking-tight text-accent">{BRAND}</span>
          </div>
          <p className="text-sm text-muted-foreground">{t('nav.tagline')}</p>
        </div>
        <MainNavigation />
        <p className="mt-auto px-6 text-xs text-muted-foreground">{t('nav.version', { version: APP_VERSION })}</p>
      </aside>
      <NarrowHeader />
      <main data-app-main className="p-8 md:ml-60">
        {ready ? (
          <Suspense fallback={<PageLoading />}>
            <Outlet />
          </Suspense>
        ) : (
          <PageLoading />
        )}
      </main>
    </div>
  );
}

function NarrowHeader() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  return (
    <header className="sticky top-0 z-40 flex h-16 items-center gap-3 border-b bg-card px-4 md:hidden">
      <Dialog.Root open={open} onOpenChange={setOpen}>
        <Dialog.Trigger
          aria-label={t('nav.aria.openMenu')}
          className="flex size-11 items-center justify-center rounded-xl hover:bg-nav-hover focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-card"
        >
          <Menu aria-hidden="true" className="size-6" />
        </Dialog.Trigger>
        <Dialog.Portal>
          <Dialog.Overlay className={overlayClasses} />
          <Dialog.Content
            aria-describedby={undefined}
            className="fixed inset-y-0 left-0 z-50 flex w-72 flex-col gap-6 border-r bg-card py-6 shadow-lifted focus:outline-none data-[state=open]:animate-slide-in-left data-[state=closed]:animate-slide-out-left"
          >
            <div className="flex items-start gap-3 px-6">
              <Logo size={44} />
              <div className="flex flex-1 flex-col">
                <Dialog.Title className="font-heading text-2xl font-extrabold tracking-tight text-accent">
                  {BRAND}
                </Dialog.Title>
                <p className="text-sm text-muted-foreground">{t('nav.tagline')}</p>
              </div>
              <Dialog.Close
                aria-label={t('nav.aria.closeMenu')}
                className="flex size-11 items-center justify-center rounded-full text-muted-foreground hover:bg-muted hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-card"
              >
                <X aria-hidden="true" className="size-5" />
              </Dialog.Close>
            </div>
            <MainNavigation onNavigate={() => setOpen(false)} />
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
      <Logo size={32} />
      <span className="font-heading text-xl font-extrabold text-accent">{BRAND}</span>
    </header>
  );
}
