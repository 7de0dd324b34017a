import { useEffect, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Input, Modal, ModalFooter, ModalHeader, ModalScrollBody, ModalTitle, cn, toast, useAction } from '../app/kit';
import { hexToRgba, type ThemeMateriel, type ThemeMaterielValues } from './materiel';
import { useThemesMaterielStore } from './stores';
import { THEME_COLOR_PRESETS, THEME_EMOJI_PRESETS } from './themePresets';
import { createThemeMateriel, updateThemeMateriel } from './themesRepo';

const DEFAULT_EMOJI = '📦';
const EMOJI_MAX_LENGTH = 4;

function initialValues(theme: ThemeMateriel | null | undefined): ThemeMaterielValues {
  return theme
    ? { label: theme.label, color: theme.color, emoji: theme.emoji }
    : { label: '', color: THEME_COLOR_PRESETS[0], emoji: DEFAULT_EMOJI };
}

export interface ThemeFormModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The theme to edit; none to add one. */
  theme?: ThemeMateriel | null;
}

/** Adds or edits a material theme: its name, colour and emoji. */
export function ThemeFormModal({ open, onOpenChange, theme }: ThemeFormModalProps) {
  const { t } = useTranslation();
  const refresh = useThemesMaterielStore((state) => state.refresh);
  const [values, setValues] = useState<ThemeMaterielValues>(() => initialValues(theme));

  useEffect(() => {
    if (open) setValues(initialValues(theme));
  }, [open, theme]);

  const dirty = JSON.stringify(values) !== JSON.stringify(initialValues(theme));
  const set = (key: keyof ThemeMaterielValues, value: string) => setValues((v) => ({ ...v, [key]: value }));

  const [store, saving] = useAction({ tag: 'ThemeFormModal save', errorKey: 'reglages.themes.form.save_error' }, async () => {
    if (theme) {
      await updateThemeMateriel(theme.id, values);
      toast.success(t('reglages.themes.form.updated_toast'));
    } else {
      await createThemeMateriel(values);
      toast.success(t('reglages.themes.form.created_toast'));
    }
    await refresh();
    onOpenChange(false);
  });

  async function save() {
    if (values.label.trim() === '') {
      toast.error(t('reglages.themes.form.missing_label'));
      return;
    }
    await store();
  }

  const label = values.label.trim();
  return (
    <Modal open={open} onOpenChange={onOpenChange} size="sm" dirty={dirty}>
      <ModalHeader>
        <ModalTitle>{theme ? t('reglages.themes.form.edit_title') : t('reglages.themes.form.create_title')}</ModalTitle>
      </ModalHeader>
      <ModalScrollBody>
        <div className="flex flex-col gap-5 pb-1">
          <div className="flex items-center gap-3">
            <span
              aria-hidden="true"
              className="flex size-12 items-center justify-center rounded-xl text-2xl"
              style={{ backgroundColor: hexToRgba(values.color, 0.18) }}
            >
              {values.emoji || DEFAULT_EMOJI}
            </span>
            <span className="inline-flex items-center gap-2 rounded-full border px-3 py-1 text-sm font-semibold">
              <span className="size-2.5 rounded-full" style={{ backgroundColor: values.color }} />
              {label || t('reglages.themes.form.preview_placeholder')}
            </span>
          </div>
          <Input
            label={t('reglages.themes.form.label_label')}
            placeholder={t('reglages.themes.form.label_placeholder')}
            value={values.label}
            onChange={(e) => set('label', e.target.value)}
            autoFocus
          />
          <fieldset className="flex flex-col gap-2">
            <legend className="mb-2 text-sm font-medium">{t('reglages.themes.form.color_label')}</legend>
            <div className="flex flex-wrap items-center gap-2">
              {THEME_COLOR_PRESETS.map((color) => (
                <button
                  key={color}
                  type="button"
                  aria-label={t('reglages.themes.form.color_aria', { color })}
                  aria-pressed={values.color.toLowerCase() === color.toLowerCase()}
                  onClick={() => set('color', color)}
                  className={cn(
                    'size-8 rounded-full border-2 border-white shadow-soft focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
                    values.color.toLowerCase() === color.toLowerCase() && 'ring-2 ring-foreground ring-offset-1',
                  )}
                  style={{ backgroundColor: color }}
                />
              ))}
              <label className="ml-1 inline-flex items-center gap-2 text-sm">
                {t('reglages.themes.form.color_custom')}
                <input
                  type="color"
                  value={values.color.toLowerCase()}
                  onChange={(e) => set('color', e.target.value.toUpperCase())}
                  className="size-8 cursor-pointer rounded border"
                />
              </label>
            </div>
          </fieldset>
          <fieldset className="flex flex-col gap-2">
            <legend className="mb-2 text-sm font-medium">{t('reglages.themes.form.emoji_label')}</legend>
            <div className="flex flex-wrap gap-1.5">
              {THEME_EMOJI_PRESETS.map((emoji) => (
                <button
                  key={emoji}
                  type="button"
                  aria-label={t('reglages.themes.form.emoji_aria', { emoji })}
                  aria-pressed={values.emoji === emoji}
                  onClick={() => set('emoji', emoji)}
                  className={cn(
                    'flex size-9 items-center justify-center rounded-lg border-2 text-lg focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
                    values.emoji === emoji ? 'border-primary bg-primary/10' : 'border-transparent hover:bg-muted',
                  )}
                >
                  {emoji}
                </button>
              ))}
            </div>
            <input
              type="text"
              value={values.emoji}
              maxLength={EMOJI_MAX_LENGTH}
              onChange={(e) => set('emoji', e.target.value)}
              placeholder={t('reglages.themes.form.emoji_placeholder')}
              aria-label={t('reglages.themes.form.emoji_placeholder')}
              className="h-10 rounded-xl border-2 border-input bg-card px-3 focus-visible:border-ring focus-visible:outline-none"
            />
          </fieldset>
        </div>
      </ModalScrollBody>
      <ModalFooter>
        <Button type="button" variant="ghost" disabled={saving} onClick={() => onOpenChange(false)}>
          {t('reglages.common.cancel')}
        </Button>
        <Button type="button" loading={saving} onClick={() => void save()}>
          {theme ? t('reglages.common.save') : t('reglages.common.add')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
