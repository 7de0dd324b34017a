import { useState, type CSSProperties } from 'react';
import { useTranslation } from '../app/i18n';
import { MaterielFormModal, ThemeIcon, type Materiel } from '../material';
import { useThumbnail } from '../photos';
import { materielsForActivite, type ActiviteMaterielMapping } from './materielsForActivite';

export interface MaterielThumbProps {
  materiel: Materiel;
  size: number;
  onOpen: () => void;
}

/** A small square picture of a material (or its first theme's icon) that opens its sheet. */
export function MaterielThumb({ materiel, size, onOpen }: MaterielThumbProps) {
  const { t } = useTranslation();
  const picture = useThumbnail(materiel.photo_path);
  return (
    <button
      type="button"
      title={t('aujourdhui.materiel.thumb.title', { nom: materiel.nom })}
      aria-label={t('aujourdhui.materiel.thumb.aria_label', { nom: materiel.nom })}
      onClick={(event) => {
        // The chips sit inside clickable cards; the card must not take this click too.
        event.stopPropagation();
        onOpen();
      }}
      className="shrink-0 overflow-hidden rounded-md border focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
      style={{ width: size, height: size }}
    >
      {picture ? (
        <img src={picture.src} onError={picture.onError} alt="" loading="lazy" decoding="async" className="size-full object-cover" />
      ) : (
        <ThemeIcon themeId={materiel.themes[0]} size={size} rounded="md" />
      )}
    </button>
  );
}

export interface MaterielChipsProps {
  activiteId: string;
  materielRequis: readonly string[];
  materiels: readonly Materiel[];
  mapping: ActiviteMaterielMapping;
  size?: number;
  max?: number;
  style?: CSSProperties;
  /** Awaited after the material's sheet saved or deleted it. */
  onChanged?: () => Promise<void> | void;
}

/** The thumbnails of the materials a planned activity needs, and "+N" for the rest. */
export function MaterielChips({
  activiteId,
  materielRequis,
  materiels,
  mapping,
  size = 36,
  max = 4,
  style,
  onChanged,
}: MaterielChipsProps) {
  const [editing, setEditing] = useState<Materiel | null>(null);
  const needed = materielsForActivite(activiteId, materielRequis, materiels, mapping);
  if (needed.length === 0) return null;
  const shown = needed.slice(0, max);
  const rest = needed.slice(max);

  return (
    <div className="flex flex-wrap items-center gap-1.5" style={style}>
      {shown.map((materiel) => (
        <MaterielThumb key={materiel.id} materiel={materiel} size={size} onOpen={() => setEditing(materiel)} />
      ))}
      {rest.length > 0 && (
        <span
          title={rest.map((m) => m.nom).join(', ')}
          className="flex items-center justify-center rounded-md bg-secondary px-1.5 text-xs font-semibold text-muted-foreground"
          style={{ height: size, minWidth: size }}
        >
          +{rest.length}
        </span>
      )}
      {/* Clicks inside the dialog bubble through the component tree: keep them from the card around. */}
      <span className="contents" onClick={(event) => event.stopPropagation()}>
        <MaterielFormModal
          open={editing !== null}
          onOpenChange={(open) => !open && setEditing(null)}
          materiel={editing}
          onSaved={async () => {
            await onChanged?.();
          }}
        />
      </span>
    </div>
  );
}
