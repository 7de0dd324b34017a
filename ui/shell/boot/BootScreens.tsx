import { useTranslation } from '../../app/i18n';

const APP_ID = 'fr.mirabou.desktop';

export function LoadingScreen() {
  const { t } = useTranslation();
  return (
    <div className="flex min-h-screen items-center justify-center bg-background">
      <p className="text-base text-muted-foreground">{t('common.loading')}</p>
    </div>
  );
}

/** Shown when the boot fails; the only way on is reloading the page. */
export function BootErrorScreen({ technical }: { technical: string }) {
  const { t } = useTranslation();
  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6">
      <div className="flex w-full max-w-2xl flex-col gap-4 rounded-2xl border border-destructive/40 bg-destructive/5 p-6">
        <h1 className="text-xl font-bold text-destructive">{t('common.boot-error.title')}</h1>
        <p className="text-sm text-muted-foreground">{t('common.boot-error.description')}</p>
        <pre className="overflow-auto bg-background p-3 text-xs">{technical}</pre>
        <div className="text-sm">
          <p className="font-semibold">{t('common.boot-error.quick-fix-title')}</p>
          <ol className="list-decimal pl-5">
            <li>{t('common.boot-error.step1')}</li>
            <li>
              {t('common.boot-error.step2')} <code>~/Library/Application Support/{APP_ID}</code>)
            </li>
            <li>{t('common.boot-error.step3')}</li>
            <li>{t('common.boot-error.step4')}</li>
          </ol>
        </div>
        <button
          type="button"
          onClick={() => window.location.reload()}
          className="self-start rounded-xl bg-primary px-4 py-2 text-sm font-semibold text-white hover:bg-primary/90"
        >
          {t('common.boot-error.retry')}
        </button>
      </div>
    </div>
  );
}
