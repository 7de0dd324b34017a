// The records of the material library: material items, their themes and the category tree.
import { MATERIEL_FIELDS, tableOf } from '../db';

/** The places a material is used, in the order the screens offer them. */
export const LIEUX = ['interieur', 'exterieur', 'les_deux'] as const;
export type Lieu = (typeof LIEUX)[number];

export interface Materiel {
  id: number;
  nom: string;
  /** "photos/<file>", a data URL from the companion application, or null. */
  photo_path: string | null;
  themes: string[];
  categories: string[];
  age_min_mois: number | null;
  lieu: Lieu | null;
  notes: string | null;
  est_disponible: boolean;
  date_creation: string;
  date_modification: string | null;
}

export interface MaterielInput {
  nom: string;
  photo_path: string | null;
  themes: string[];
  categories?: string[];
  age_min_mois: number | null;
  lieu: Lieu | null;
  notes: string | null;
}

export interface ThemeMateriel {
  id: string;
  label: string;
  color: string;
  emoji: string;
  ordre: number;
  estPersonnel: boolean;
}

export interface ThemeMaterielValues {
  label: string;
  color: string;
  emoji: string;
}

export interface CategorieMateriel {
  id: string;
  parentId: string | null;
  estFamille: boolean;
  label: string;
  emoji: string;
  ordre: number;
  estPersonnel: boolean;
}

export interface FamilleCategories {
  famille: CategorieMateriel;
  categories: CategorieMateriel[];
}

export type CategoriesTree = FamilleCategories[];

/** The columns every read selects, in this order. */
export const MATERIEL_COLUMNS = Object.values(tableOf<Materiel>()(MATERIEL_FIELDS)).map((f) => f.column);

export interface MaterielRow {
  id: number;
  nom: string;
  photo_path: string | null;
  themes_json: string | null;
  categories_json: string | null;
  age_min_mois: number | null;
  lieu: string | null;
  notes: string | null;
  est_disponible: number | null;
  date_creation: string;
  date_modification: string | null;
}

/** The JSON array a column holds; anything else (NULL, empty, broken JSON, an object) is null. */
export function parseJsonArray(text: string | null | undefined): unknown[] | null {
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

function idList(text: string | null): string[] {
  return (parseJsonArray(text) ?? []) as string[];
}

export function rowToMateriel(row: MaterielRow): Materiel {
  return {
    id: row.id,
    nom: row.nom,
    photo_path: row.photo_path,
    themes: idList(row.themes_json),
    categories: idList(row.categories_json),
    age_min_mois: row.age_min_mois,
    lieu: (row.lieu ?? null) as Lieu | null,
    notes: row.notes,
    est_disponible: row.est_disponible === 1,
    date_creation: row.date_creation,
    date_modification: row.date_modification,
  };
}

/** "#RRGGBB" with an alpha as a CSS rgba() colour; any other colour text comes back unchanged. */
export function hexToRgba(color: string, alpha: number): string {
  const hex = color.replace('#', '');
  if (hex.length !== 6) return color;
  const channel = (start: number) => parseInt(hex.slice(start, start + 2), 16);
  return `rgba(${channel(0)}, ${channel(2)}, ${channel(4)}, ${alpha})`;
}
