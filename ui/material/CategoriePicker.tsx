import { Check, ChevronDown, ChevronRight, Search } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import { categorieDisplayName } from './categorieName';
import type { CategorieMateriel, CategoriesTree } from './materiel';
import { useCategoriesMaterielStore } from './stores';

export interface CategoriePickerProps {
  selected: ReadonlySet<string>;
  onToggle: (id: string) => void;
  /** Height of the list before it scrolls, in pixels or any CSS length. */
  maxHeight?: number | string;
}

/**
 * The families a search leaves, each with only its categories whose name holds the search; names
 * are those shown, so she finds a category by the words she reads.
 */
export function filterCategoriesTree(
  tree: CategoriesTree,
  search: string,
  nameOf: (categorie: CategorieMateriel) => string = (c) => c.label,
): CategoriesTree {
  const q = search.trim().toLowerCase();
  if (q === '') return tree;
  return tree
    .map((node) => ({ ...node, categories: node.categories.filter((c) => nameOf(c).toLowerCase().includes(q)) }))
    .filter((node) => node.categories.length > 0);
}

/** Families to unfold, with their categories to tick, named in the interface language. */
export function CategoriePicker({ selected, onToggle, maxHeight = 288 }: CategoriePickerProps) {
  const { t } = useTranslation();
  const tree = useCategoriesMaterielStore((state) => state.tree);
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const nameOf = (categorie: CategorieMateriel) => categorieDisplayName(categorie, t);
  const listed = filterCategoriesTree(tree, search, nameOf);
  const searching = search.trim() !== '';

  function toggleFamille(id: string) {
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  }

  return (
    <div className="flex flex-col gap-2">
      <div className="relative">
        <Search aria-hidden="true" className="pointer-events-none absolute left-3 top-1/2 size-4 -translate-y-1/2 text-muted-foreground" />
        <input
          type="search"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          placeholder={t('materiel.categories.search.placeholder')}
          aria-label={t('materiel.categories.search.placeholder')}
          className="h-10 w-full rounded-xl border-2 border-input bg-card pl-9 pr-3 text-sm focus-visible:border-ring focus-visible:outline-none"
        />
      </div>
      <div className="overflow-y-auto rounded-xl border" style={{ maxHeight }}>
        {listed.length === 0 ? (
          <p className="p-4 text-sm text-muted-foreground">{t('materiel.categories.empty')}</p>
        ) : (
          <ul className="divide-y">
            {listed.map(({ famille, categories }) => {
              const open = searching || expanded.has(famille.id);
              const all = tree.find((node) => node.famille.id === famille.id)?.categories ?? categories;
              const count = all.filter((c) => selected.has(c.id)).length;
              return (
                <li key={famille.id}>
                  <button
                    type="button"
                    aria-expanded={open}
                    onClick={() => toggleFamille(famille.id)}
                    className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm font-semibold hover:bg-muted"
                  >
                    {open ? (
                      <ChevronDown aria-hidden="true" className="size-4" />
                    ) : (
                      <ChevronRight aria-hidden="true" className="size-4" />
                    )}
                    <span aria-hidden="true">{famille.emoji}</span>
                    <span className="flex-1">{nameOf(famille)}</span>
                    {count > 0 && (
                      <span className="rounded-full bg-primary px-2 text-xs text-primary-foreground">{count}</span>
                    )}
                  </button>
                  {open && (
                    <ul className="flex flex-col pb-1">
                      {categories.map((categorie) => {
                        const checked = selected.has(categorie.id);
                        return (
                          <li key={categorie.id}>
                            <button
                              type="button"
                              aria-pressed={checked}
                              onClick={() => onToggle(categorie.id)}
                              className="flex w-full items-center gap-2 py-1.5 pl-10 pr-3 text-left text-sm hover:bg-muted"
                            >
                              <span
                                aria-hidden="true"
                                className={cn(
                                  'flex size-4 items-center justify-center rounded border-2',
                                  checked ? 'border-primary bg-primary text-primary-foreground' : 'border-input',
                                )}
                              >
                                {checked && <Check className="size-3" />}
                              </span>
                              {nameOf(categorie)}
                            </button>
                          </li>
                        );
                      })}
                    </ul>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </div>
  );
}
