// Settings section "dossier d'enregistrement": where the PDF files go, a warning when that
// folder cannot be reached, and the picker that chooses another one (and renews its access).
import { AlertTriangle, FolderOpen, FolderSearch } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from '../../app/i18n';
import { Button, Card, SectionHeader, toast, useAction } from '../../app/kit';
import { openDialog, openPath, readDir } from '../../host';
import { ensureFolder, folderExists, getOutputRoot, setOutputRoot } from '../../exportFolder';

const SAMPLE_TREE = ['├── plannings/', '├── 1-Léa/', '│   └── compte-rendu-jour-2026-05-01.pdf', '└── 2-Tom/'];

/** Creates the folder when missing and opens it; a path that is not a folder is never opened. */
export async function revealExportFolder(path: string): Promise<void> {
  await ensureFolder(path);
  // Listing fails on anything but a folder.
  await readDir(path);
  await openPath(path);
}

export function DossierExportSection() {
  const { t } = useTranslation();
  const [path, setPath] = useState<string | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [reachable, setReachable] = useState<boolean | null>(null);

  const checkReachable = (folder: string) => {
    setReachable(null);
    void folderExists(folder).then(setReachable);
  };

  useEffect(() => {
    let current = true;
    getOutputRoot()
      .then((root) => {
        if (!current) return;
        setPath(root);
        checkReachable(root);
      })
      .catch((error) => {
        console.error('[DossierExportSection] load failed:', error);
        if (current) setLoadFailed(true);
      });
    return () => {
      current = false;
    };
  }, []);

  const [pick, picking] = useAction(
    {
      tag: 'DossierExportSection pick dir',
      errorKey: 'reglages.dossier_export.pick_dir_error',
    },
    async () => {
      const picked = await openDialog({
        directory: true,
        multiple: false,
        recursive: true,
        defaultPath: path ?? undefined,
        title: t('reglages.dossier_export.pick_dir_title'),
      });
      if (typeof picked !== 'string' || picked === '') return false;
      await setOutputRoot(picked);
      setPath(picked);
      checkReachable(picked);
      return true;
    },
  );

  const [reveal, revealing] = useAction(
    { tag: 'DossierExportSection reveal dir', errorKey: 'reglages.dossier_export.reveal_dir_error' },
    revealExportFolder,
  );

  async function pickFolder() {
    const outcome = await pick();
    if (outcome.ok && outcome.value) toast.success(t('reglages.dossier_export.pick_dir_success'));
  }

  if (path === null) {
    return (
      <Card>
        <p className="text-muted-foreground">
          {loadFailed ? t('reglages.dossier_export.load_error') : t('reglages.dossier_export.loading')}
        </p>
      </Card>
    );
  }

  return (
    <SectionHeader
      className="gap-4"
      icon={<FolderOpen aria-hidden="true" className="size-7" />}
      title={t('reglages.dossier_export.folder_title')}
      description={t('reglages.dossier_export.folder_description')}
    >
      <pre className="overflow-x-auto rounded-xl bg-muted p-4 font-mono text-sm" data-testid="dossier-export-path">
        {[path === '' ? t('reglages.dossier_export.folder_undefined') : path, ...SAMPLE_TREE].join('\n')}
      </pre>
      {reachable === false && (
        <p role="alert" className="flex items-start gap-2 rounded-xl border border-warning/50 bg-warning/10 p-3 text-sm">
          <AlertTriangle aria-hidden="true" className="mt-0.5 size-5 shrink-0" />
          {t('reglages.dossier_export.folder_unreachable')}
        </p>
      )}
      <div className="flex flex-wrap gap-3">
        <Button loading={picking} icon={<FolderSearch aria-hidden="true" className="size-5" />} onClick={() => void pickFolder()}>
          {t('reglages.dossier_export.pick_dir_btn')}
        </Button>
        <Button
          variant="secondary"
          loading={revealing}
          icon={<FolderOpen aria-hidden="true" className="size-5" />}
          onClick={() => void reveal(path)}
        >
          {t('reglages.dossier_export.reveal_dir_btn')}
        </Button>
      </div>
    </SectionHeader>
  );
}
