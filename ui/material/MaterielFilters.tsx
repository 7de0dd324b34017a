import { Layers, Search, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Modal, ModalFooter, ModalHeader, ModalScrollBody, ModalTitle, cn } from '../app/kit';
import { CategoriePicker } from './CategoriePicker';
import { FilterChip } from './FilterChip';
import { LIEUX, type Lieu } from './materiel';
import type { MaterielFilterValues } from './materielFilter';
import { useThemesMaterielStore } from './stores';
import { themeDisplayName } from './themeName';

export interface MaterielFiltersProps {
  values: MaterielFilterValues;
  onSearchChange: (search: string) => void;
  onToggleTheme: (id: string) => void;
  onToggleCategorie: (id: string) => void;
  onClearCategories: () => void;
  onLieuChange: (lieu: Lieu | null) => void;
  /** Clears themes, categories and place; the search text stays. */
  onClearAll: () => void;
}

/** The material page's search field and filter chips. */
export function MaterielFilters({
  values,
  onSearchChange,
  onToggleTheme,
  onToggleCategorie,
  onClearCategories,
  onLieuChange,
  onClearAll,
}: MaterielFiltersProps) {
  const { t } = useTranslation();
  const themes = useThemesMaterielStore((state) => state.themes);
  const [categoriesOpen, setCategoriesOpen] = useState(false);
  const nothingSelected = values.themes.size === 0 && values.categories.length === 0 && values.lieu === null;

  return (
    <div className="flex flex-col gap-3">
      <div className="relative">
        <Search aria-hidden="true" className="pointer-events-none absolute left-4 top-1/2 size-5 -translate-y-1/2 text-muted-foreground" />
        <input
          type="search"
          value={values.search}
          onChange={(e) => onSearchChange(e.target.value)}
          placeholder={t('materiel.filters.search.placeholder')}
          aria-label={t('materiel.filters.search.placeholder')}
          className="h-12 w-full rounded-2xl border-2 border-input bg-card pl-12 pr-4 focus-visible:border-ring focus-visible:outline-none"
        />
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <FilterChip active={nothingSelected} onClick={onClearAll}>
          {t('materiel.filters.all')}
        </FilterChip>
        <CategoriesFilterChip
          count={values.categories.length}
          onOpen={() => setCategoriesOpen(true)}
          onClear={onClearCategories}
        />
        {themes.map((theme) => (
          <FilterChip
            key={theme.id}
            active={values.themes.has(theme.id)}
            dotColor={theme.color}
            onClick={() => onToggleTheme(theme.id)}
          >
            {themeDisplayName(theme, t)}
          </FilterChip>
        ))}
        {LIEUX.map((lieu) => (
          <FilterChip
            key={lieu}
            active={values.lieu === lieu}
            onClick={() => onLieuChange(values.lieu === lieu ? null : lieu)}
          >
            {t(`common.lieu.${lieu}`)}
          </FilterChip>
        ))}
      </div>
      <Modal open={categoriesOpen} onOpenChange={setCategoriesOpen} size="md">
        <ModalHeader>
          <ModalTitle>{t('materiel.filters.categories.modal.title')}</ModalTitle>
        </ModalHeader>
        <ModalScrollBody>
          <CategoriePicker selected={new Set(values.categories)} onToggle={onToggleCategorie} maxHeight="60vh" />
        </ModalScrollBody>
        <ModalFooter>
          <Button variant="ghost" disabled={values.categories.length === 0} onClick={onClearCategories}>
            {t('materiel.filters.categories.modal.clear')}
          </Button>
          <Button onClick={() => setCategoriesOpen(false)}>{t('materiel.filters.categories.modal.close')}</Button>
        </ModalFooter>
      </Modal>
    </div>
  );
}

export interface CategoriesFilterChipProps {
  count: number;
  onOpen: () => void;
  onClear: () => void;
}

/** The chip that opens the category filter, with the number chosen and a way to clear them. */
export function CategoriesFilterChip({ count, onOpen, onClear }: CategoriesFilterChipProps) {
  const { t } = useTranslation();
  const active = count > 0;
  return (
    <span
      className={cn(
        'inline-flex h-9 items-center rounded-full border-2 text-sm font-semibold',
        active ? 'border-primary bg-primary text-primary-foreground' : 'border-input bg-card',
      )}
    >
      <button
        type="button"
        aria-pressed={active}
        onClick={onOpen}
        className="inline-flex h-full items-center gap-2 rounded-full px-3.5 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        <Layers aria-hidden="true" className="size-4" />
        {t('materiel.filters.categories.button')}
        {active && <span className="rounded-full bg-primary-foreground px-2 text-xs text-primary">{count}</span>}
      </button>
      {active && (
        <button
          type="button"
          aria-label={t('materiel.filters.categories.clear.aria')}
          onClick={onClear}
          className="mr-1 inline-flex size-6 items-center justify-center rounded-full hover:bg-primary-foreground/20"
        >
          <X aria-hidden="true" className="size-3.5" />
        </button>
      )}
    </span>
  );
}
