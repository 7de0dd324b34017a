import { Palette, Pencil, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, ConfirmDialog, SectionTitle, toast, useAction, useLoad } from '../app/kit';
import { hexToRgba, type ThemeMateriel } from './materiel';
import { useThemesMaterielStore } from './stores';
import { ThemeFormModal } from './ThemeFormModal';
import { themeDisplayName } from './themeName';
import { countMaterielForTheme, deleteThemeMateriel } from './themesRepo';

interface PendingDelete {
  theme: ThemeMateriel;
  count: number;
  busy: boolean;
}

/** The settings section that lists the material themes and adds, edits and deletes them. */
export function ThemesMateriel() {
  const { t } = useTranslation();
  const { themes, loaded, refresh } = useThemesMaterielStore();
  const [form, setForm] = useState<{ open: boolean; theme: ThemeMateriel | null }>({ open: false, theme: null });
  const [pending, setPending] = useState<PendingDelete | null>(null);

  // The store may already hold the themes another screen read; a store emptied again is read again.
  useLoad(
    async () => {
      if (!loaded) await refresh();
    },
    [loaded, refresh],
    { tag: 'ThemesMateriel load', errorKey: 'reglages.themes.load_error' },
  );

  // The confirmation warns of the material the delete leaves without its theme: without that
  // number it is not offered at all, rather than offered as if nothing used the theme.
  const [askDelete] = useAction({ tag: 'ThemesMateriel count', errorKey: 'reglages.themes.count_error' }, async (theme: ThemeMateriel) => {
    const count = await countMaterielForTheme(theme.id);
    setPending({ theme, count, busy: false });
  });

  const [deleteTheme] = useAction({ tag: 'ThemesMateriel delete', errorKey: 'reglages.themes.delete.error' }, async (id: string) => {
    await deleteThemeMateriel(id);
    toast.success(t('reglages.themes.delete.success'));
    await refresh();
  });

  async function confirmDelete() {
    if (!pending) return;
    setPending({ ...pending, busy: true });
    await deleteTheme(pending.theme.id);
    setPending(null);
  }

  return (
    <section className="flex flex-col gap-6" aria-labelledby="themes-materiel-titre">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div className="flex max-w-2xl flex-col gap-2">
          <SectionTitle id="themes-materiel-titre">{t('reglages.themes.title')}</SectionTitle>
          <p className="text-muted-foreground">{t('reglages.themes.description')}</p>
        </div>
        <Button icon={<Plus aria-hidden="true" className="size-5" />} onClick={() => setForm({ open: true, theme: null })}>
          {t('reglages.themes.add_btn')}
        </Button>
      </header>

      {themes.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-2xl border-2 border-dashed p-10 text-center text-muted-foreground">
          <Palette aria-hidden="true" className="size-10" />
          <p>{t('reglages.themes.empty')}</p>
        </div>
      ) : (
        // Columns follow the room the section has, not the window: beside the two navigations a
        // 1024-pixel window leaves it too narrow for two cards with their buttons.
        <ul className="grid grid-cols-[repeat(auto-fill,minmax(min(100%,20rem),1fr))] gap-3">
          {themes.map((theme) => (
            // The buttons go under the name when the card is narrow, so the name never shrinks away.
            <li key={theme.id} className="flex flex-wrap items-center gap-3 rounded-2xl border bg-card p-3 shadow-soft">
              <span
                aria-hidden="true"
                className="flex size-12 shrink-0 items-center justify-center rounded-xl text-2xl"
                style={{ backgroundColor: hexToRgba(theme.color, 0.18) }}
              >
                {theme.emoji}
              </span>
              <div className="flex min-w-[8rem] flex-1 flex-col gap-1">
                <span className="break-words font-semibold">{themeDisplayName(theme, t)}</span>
                <span className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
                  <span aria-hidden="true" className="size-2.5 rounded-full" style={{ backgroundColor: theme.color }} />
                  <span className="font-mono">{theme.color.toUpperCase()}</span>
                  {!theme.estPersonnel && (
                    <span className="rounded-full bg-secondary px-2 py-0.5 font-semibold">
                      {t('reglages.themes.default_badge')}
                    </span>
                  )}
                </span>
              </div>
              <div className="ml-auto flex shrink-0 gap-1">
                <Button
                  variant="ghost"
                  size="sm"
                  icon={<Pencil aria-hidden="true" className="size-4" />}
                  onClick={() => setForm({ open: true, theme })}
                >
                  {t('reglages.common.edit')}
                </Button>
                <Button
                  variant="ghost"
                  size="sm"
                  className="text-destructive hover:bg-destructive/10"
                  icon={<Trash2 aria-hidden="true" className="size-4" />}
                  onClick={() => void askDelete(theme)}
                >
                  {t('reglages.common.delete')}
                </Button>
              </div>
            </li>
          ))}
        </ul>
      )}

      <ThemeFormModal
        open={form.open}
        onOpenChange={(open) => setForm((f) => (open ? { ...f, open } : { open: false, theme: null }))}
        theme={form.theme}
      />
      <ConfirmDialog
        open={pending !== null}
        onOpenChange={(open) => !open && setPending(null)}
        tone="danger"
        title={pending ? t('reglages.themes.confirm_delete_title', { label: pending.theme.label }) : ''}
        description={
          pending && pending.count > 0
            ? t('reglages.themes.confirm_delete_with_objects', { n: pending.count })
            : t('reglages.themes.confirm_delete_no_objects')
        }
        confirmLabel={t('reglages.themes.confirm_delete_confirm')}
        cancelLabel={t('reglages.common.cancel')}
        loading={pending?.busy ?? false}
        onConfirm={() => void confirmDelete()}
      />
    </section>
  );
}
