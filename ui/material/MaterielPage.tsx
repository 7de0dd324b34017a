import { Package, Plus } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import { useSearchParams } from 'react-router';
import { useTranslation } from '../app/i18n';
import { BigButton, Button, useLoad, useWindowedList } from '../app/kit';
import type { Lieu, Materiel } from './materiel';
import { MaterielCard } from './MaterielCard';
import { MaterielFilters } from './MaterielFilters';
import { matchesFilters, readCategoriesParam, withCategoriesParam, type MaterielFilterValues } from './materielFilter';
import { MaterielFormModal } from './MaterielFormModal';
import { listMateriel } from './materielRepo';

function toggled(set: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(set);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/** The chosen categories live in the address ("cat"), so a link can open the page filtered. */
function useCategoriesParam(): [string[], (ids: string[]) => void] {
  const [params, setParams] = useSearchParams();
  const categories = useMemo(() => readCategoriesParam(params), [params]);
  const setCategories = useCallback(
    // Replaced, not pushed: filtering is not a step the back button should walk through.
    (ids: string[]) => setParams((current) => withCategoriesParam(current, ids), { replace: true }),
    [setParams],
  );
  return [categories, setCategories];
}

/** The whole material library as cards, with its filters. */
export function MaterielPage() {
  const { t } = useTranslation();
  const [search, setSearch] = useState('');
  const [themes, setThemes] = useState<ReadonlySet<string>>(new Set());
  const [lieu, setLieu] = useState<Lieu | null>(null);
  const [categories, setCategories] = useCategoriesParam();
  const [dialog, setDialog] = useState<{ open: boolean; materiel: Materiel | null }>({ open: false, materiel: null });

  // Loaded on opening and after each change, not when the language changes.
  const listed = useLoad(listMateriel, [], { tag: 'MaterielPage load', errorKey: 'materiel.page.load.error' });
  const materiels = listed.value ?? [];
  // Only the first load hides the library: after a change the cards stay while it is read again.
  const loading = listed.loading && listed.value === undefined;

  const filters: MaterielFilterValues = { search, themes, categories, lieu };
  const shown = materiels.filter((m) => matchesFilters(m, filters));
  const openFor = (materiel: Materiel | null) => setDialog({ open: true, materiel });
  const count = t('materiel.page.count', {
    count: shown.length,
    context: shown.length === materiels.length ? 'all' : 'filtered',
  });

  return (
    <div className="mx-auto flex max-w-6xl flex-col gap-6">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div className="flex flex-col gap-1">
          <h1 className="text-3xl font-bold tracking-tight text-primary">{t('materiel.page.title')}</h1>
          <p className="text-muted-foreground">{loading ? t('materiel.page.loading') : count}</p>
        </div>
        <Button icon={<Plus aria-hidden="true" className="size-5" />} onClick={() => openFor(null)}>
          {t('materiel.page.add')}
        </Button>
      </header>

      {!loading && materiels.length === 0 ? (
        <div className="flex flex-col items-center gap-6 rounded-2xl border-2 border-dashed p-10 text-center">
          <Package aria-hidden="true" className="size-16 text-muted-foreground" />
          <p className="max-w-xl text-muted-foreground">{t('materiel.page.empty.body')}</p>
          <BigButton onClick={() => openFor(null)}>{t('materiel.page.empty.cta')}</BigButton>
        </div>
      ) : (
        !loading && (
          <>
            <MaterielFilters
              values={filters}
              onSearchChange={setSearch}
              onToggleTheme={(id) => setThemes((current) => toggled(current, id))}
              onToggleCategorie={(id) => setCategories([...toggled(new Set(categories), id)])}
              onClearCategories={() => setCategories([])}
              onLieuChange={setLieu}
              onClearAll={() => {
                setThemes(new Set());
                setLieu(null);
                setCategories([]);
              }}
            />
            {shown.length === 0 ? (
              <p className="py-10 text-center text-muted-foreground">{t('materiel.page.no.results')}</p>
            ) : (
              <MaterielGrid materiels={shown} onOpen={openFor} />
            )}
          </>
        )
      )}

      <MaterielFormModal
        open={dialog.open}
        onOpenChange={(open) => setDialog((d) => ({ ...d, open }))}
        materiel={dialog.materiel}
        onSaved={async () => void (await listed.reload())}
      />
    </div>
  );
}

/** The cards in rows of two to four; only the rows near the screen are drawn. */
function MaterielGrid({ materiels, onOpen }: { materiels: Materiel[]; onOpen: (materiel: Materiel) => void }) {
  const grid = useWindowedList<HTMLUListElement>({ count: materiels.length });
  return (
    <ul ref={grid.ref} style={grid.style} className="grid grid-cols-2 gap-4 sm:grid-cols-3 lg:grid-cols-4">
      {materiels.slice(grid.start, grid.end).map((materiel, i) => (
        <li key={materiel.id} {...grid.itemProps(grid.start + i)}>
          <MaterielCard materiel={materiel} onOpen={() => onOpen(materiel)} />
        </li>
      ))}
    </ul>
  );
}
