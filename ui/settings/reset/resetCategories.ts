// Erasing the user's data by category, on this computer only (nothing is journaled: the companion
// application keeps its copies). Each category is one transaction; its photo files are removed
// only once that transaction has committed, so a failure leaves the category whole.
import { deletePhoto } from '../../photos';
import { unjournaled, withTransaction, type Transaction } from '../../db';
import { WIZARD_COMPLETED_KEY, WIZARD_CURRENT_STEP_KEY } from '../wizard/wizardState';

export type ResetCategoryId = 'profil' | 'enfants' | 'materiel' | 'planning';

export interface ResetCategory {
  id: ResetCategoryId;
  labelKey: string;
  descriptionKey: string;
}

/** In the order the page lists them. */
export const RESET_CATEGORIES: readonly ResetCategory[] = (['profil', 'enfants', 'materiel', 'planning'] as const).map(
  (id) => ({
    id,
    labelKey: `reglages.reinit.category_${id}_label`,
    descriptionKey: `reglages.reinit.category_${id}_description`,
  }),
);

/** The order in which categories are erased, whatever the order they are given in. */
const ERASE_ORDER: readonly ResetCategoryId[] = ['planning', 'materiel', 'enfants', 'profil'];

const PROFILE_TABLES = [
  'profil_am',
  'horaires',
  'plages',
  'profils_journee',
  'rituels',
  'regles_planning',
  'preferences_themes',
] as const;

async function photoPaths(tx: Transaction, query: string): Promise<string[]> {
  const rows = await tx.select(query);
  return rows.map((r) => r.photo_path).filter((p): p is string => typeof p === 'string' && p !== '');
}

// Each answers the photo files to remove once its transaction has committed.
const ERASERS: Record<ResetCategoryId, (tx: Transaction) => Promise<string[]>> = {
  planning: async (tx) => {
    await tx.execute('DELETE FROM planning');
    await tx.execute('DELETE FROM evaluations');
    // The built-in catalogue stays; the user's own activities take their links with them.
    await tx.execute('DELETE FROM activites WHERE est_personnel = 1');
    return [];
  },
  materiel: async (tx) => {
    const photos = await photoPaths(tx, 'SELECT photo_path FROM materiel');
    await tx.execute('DELETE FROM activite_materiel_mapping');
    await tx.execute('DELETE FROM materiel');
    return photos;
  },
  enfants: async (tx) => {
    const photos = await photoPaths(tx, 'SELECT photo_path FROM enfants');
    // The children's day photos and daily reports would be unreachable afterwards: they go too.
    photos.push(...(await photoPaths(tx, 'SELECT photo_path FROM photos_moment WHERE enfant_id IN (SELECT id FROM enfants)')));
    await tx.execute('DELETE FROM photos_moment WHERE enfant_id IN (SELECT id FROM enfants)');
    await tx.execute('DELETE FROM comptes_rendus_jour WHERE enfant_id IN (SELECT id FROM enfants)');
    await tx.execute('DELETE FROM enfants');
    return photos;
  },
  profil: async (tx) => {
    for (const table of PROFILE_TABLES) await tx.execute(`DELETE FROM ${table}`);
    await tx.execute('DELETE FROM settings WHERE key IN ($1, $2)', [WIZARD_COMPLETED_KEY, WIZARD_CURRENT_STEP_KEY]);
    return [];
  },
};

/** Erases the given categories; the first failure stops it and reaches the caller. */
export async function resetCategories(ids: readonly ResetCategoryId[]): Promise<void> {
  for (const id of ERASE_ORDER) {
    if (!ids.includes(id)) continue;
    const photos = await withTransaction((tx) =>
      ERASERS[id](unjournaled(tx, 'a reset erases this computer only; the companion keeps its copies')),
    );
    // deletePhoto removes only stored photos (a data URL names no file) and only logs a failure.
    for (const path of photos) await deletePhoto(path);
  }
}
