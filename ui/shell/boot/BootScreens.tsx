import { useEffect, useState } from 'react';
import { useTranslation } from '../../app/i18n';
import { isDesktopRuntime, resolveDirectory } from '../../host';
import { PageLoading } from '../layout/PageLoading';

/**
 * The folders that hold this installation's data (the database, then photos and exports), as the
 * host names them; none when the host cannot be asked (outside the desktop program).
 */
function useDataFolders(): string[] {
  const [folders, setFolders] = useState<string[]>([]);
  useEffect(() => {
    if (!isDesktopRuntime()) return;
    let live = true;
    Promise.all([resolveDirectory('appData'), resolveDirectory('appLocalData')]).then(
      (found) => live && setFolders(found),
      // The folders only help her find her files; without them the screen shows the rest.
      (e: unknown) => console.error('[boot] data folders unknown:', e),
    );
    return () => {
      live = false;
    };
  }, []);
  return folders;
}

export function LoadingScreen() {
  return (
    <div className="flex min-h-screen items-center justify-center bg-background">
      <PageLoading />
    </div>
  );
}

/** Shown when the boot fails; the only way on is reloading the page. */
export function BootErrorScreen({ technical }: { technical: string }) {
  const { t } = useTranslation();
  const folders = useDataFolders();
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
              {t('common.boot-error.step2')}
              {folders.length > 0 && (
                <ul className="pl-2">
                  {folders.map((folder) => (
                    <li key={folder}>
                      <code className="break-all">{folder}</code>
                    </li>
                  ))}
                </ul>
              )}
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
