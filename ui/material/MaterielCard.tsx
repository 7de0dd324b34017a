import { useTranslation } from '../app/i18n';
import { ThemeIcon } from './ThemeIcon';
import type { Materiel } from './materiel';
import { categorieDisplayName } from './categorieName';
import { useCategoriesMaterielStore, useThemesMaterielStore } from './stores';
import { themeDisplayName } from './themeName';
import { useThumbnail } from '../photos';

export interface MaterielCardProps {
  materiel: Materiel;
  onOpen: () => void;
}

/** The first category's name with "(+N)" for the others, and the tooltip naming them all. */
function useCategoryLine(ids: readonly string[]): { line: string; title: string } | null {
  const { t } = useTranslation();
  const getById = useCategoriesMaterielStore((state) => state.getById);
  // Subscribed so that the card is drawn again once the tree is loaded.
  useCategoriesMaterielStore((state) => state.flat);
  const first = getById(ids[0]);
  if (!first) return null;
  const firstName = categorieDisplayName(first, t);
  const others = ids.length - 1;
  const line = others > 0 ? `${firstName} (+${others})` : firstName;
  const title =
    ids.length > 1
      ? ids
          .map((id) => getById(id))
          .filter((c) => c !== undefined)
          .map((c) => categorieDisplayName(c, t))
          .join(', ')
      : firstName;
  return { line, title };
}

/** A square card of the material page: the picture (or the first theme's icon) and the name. */
export function MaterielCard({ materiel, onOpen }: MaterielCardProps) {
  const { t } = useTranslation();
  const picture = useThumbnail(materiel.photo_path);
  const firstTheme = useThemesMaterielStore((state) => state.getById(materiel.themes[0]));
  const categories = useCategoryLine(materiel.categories);
  const themeName = firstTheme ? themeDisplayName(firstTheme, t) : null;

  return (
    <button
      type="button"
      onClick={onOpen}
      className="group relative aspect-square w-full overflow-hidden rounded-2xl border bg-card text-left shadow-soft focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2"
    >
      {picture ? (
        <img
          src={picture.src}
          onError={picture.onError}
          alt={materiel.nom}
          loading="lazy"
          decoding="async"
          className="absolute inset-0 size-full object-cover transition-transform group-hover:scale-105"
        />
      ) : (
        <div className="absolute inset-0">
          <ThemeIcon themeId={materiel.themes[0]} rounded="md" />
        </div>
      )}
      {firstTheme && themeName && (
        <span
          role="img"
          title={themeName}
          aria-label={t('materiel.card.theme.aria', { theme: themeName })}
          className="absolute right-2 top-2 size-3 rounded-full ring-2 ring-white"
          style={{ backgroundColor: firstTheme.color }}
        />
      )}
      <div className="absolute inset-x-0 bottom-0 flex flex-col gap-0.5 bg-gradient-to-t from-black/75 to-transparent px-3 pb-2.5 pt-8 text-white">
        <span className="line-clamp-2 font-semibold leading-tight">{materiel.nom}</span>
        {categories && (
          <span className="truncate text-xs text-white/85" title={categories.title}>
            {categories.line}
          </span>
        )}
      </div>
    </button>
  );
}
