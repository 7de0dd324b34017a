// The material themes and the category tree, kept in memory for every screen. A screen that
// reads a store is drawn again when the store changes; a failed refresh leaves it as it was.
import { create } from 'zustand';
import { loadCategoriesTree } from './categoriesRepo';
import type { CategorieMateriel, CategoriesTree, ThemeMateriel } from './materiel';
import { listThemesMateriel } from './themesRepo';

export interface ThemesMaterielState {
  themes: ThemeMateriel[];
  loaded: boolean;
  refresh: () => Promise<void>;
  getById: (id: string | null | undefined) => ThemeMateriel | undefined;
}

export const useThemesMaterielStore = create<ThemesMaterielState>((set, get) => ({
  themes: [],
  loaded: false,
  refresh: async () => {
    const themes = await listThemesMateriel();
    set({ themes, loaded: true });
  },
  getById: (id) => (id ? get().themes.find((theme) => theme.id === id) : undefined),
}));

export interface CategoriesMaterielState {
  tree: CategoriesTree;
  flat: CategorieMateriel[];
  loaded: boolean;
  refresh: () => Promise<void>;
  getById: (id: string | null | undefined) => CategorieMateriel | undefined;
  getFamilleOf: (id: string | null | undefined) => CategorieMateriel | undefined;
}

export const useCategoriesMaterielStore = create<CategoriesMaterielState>((set, get) => ({
  tree: [],
  flat: [],
  loaded: false,
  refresh: async () => {
    const tree = await loadCategoriesTree();
    set({ tree, flat: tree.flatMap((node) => node.categories), loaded: true });
  },
  getById: (id) => {
    if (!id) return undefined;
    const { tree, flat } = get();
    return flat.find((c) => c.id === id) ?? tree.find((node) => node.famille.id === id)?.famille;
  },
  getFamilleOf: (id) => {
    if (!id) return undefined;
    return get().tree.find((node) => node.categories.some((c) => c.id === id))?.famille;
  },
}));
