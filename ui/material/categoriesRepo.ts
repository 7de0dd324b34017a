// The read-only tree of material families and their categories.
import { getDb } from '../db';
import type { CategorieMateriel, CategoriesTree } from './materiel';

interface CategorieRow {
  id: string;
  parent_id: string | null;
  est_famille: number;
  label: string;
  emoji: string;
  ordre: number;
  est_personnel: number;
}

function rowToCategorie(row: CategorieRow): CategorieMateriel {
  return {
    id: row.id,
    parentId: row.parent_id,
    estFamille: row.est_famille === 1,
    label: row.label,
    emoji: row.emoji,
    ordre: row.ordre,
    estPersonnel: row.est_personnel === 1,
  };
}

function byOrdreThenLabel(a: CategorieMateriel, b: CategorieMateriel): number {
  return a.ordre - b.ordre || a.label.localeCompare(b.label);
}

/** Families in their order, each with its categories; rows without a family are left out. */
export async function loadCategoriesTree(): Promise<CategoriesTree> {
  const db = await getDb();
  const rows = await db.select<CategorieRow>(
    `SELECT id, parent_id, est_famille, label, emoji, ordre, est_personnel FROM categories_materiel
     ORDER BY est_famille DESC, ordre ASC, label ASC`,
  );
  const records = rows.map(rowToCategorie);
  const byParent = new Map<string, CategorieMateriel[]>();
  for (const record of records) {
    if (record.estFamille || !record.parentId) continue;
    const siblings = byParent.get(record.parentId) ?? [];
    siblings.push(record);
    byParent.set(record.parentId, siblings);
  }
  return records
    .filter((record) => record.estFamille)
    .map((famille) => ({ famille, categories: (byParent.get(famille.id) ?? []).sort(byOrdreThenLabel) }));
}
