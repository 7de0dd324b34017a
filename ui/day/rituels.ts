// The childminder's rituals: small repeated moments of the day, each tied to one moment. The list
// is hers alone; nothing else reads it and it is not journaled.
import { trimmedOrNull } from '../app';
import { getDb } from '../db';

export const MOMENTS_RITUEL = [
  { id: 'debut_journee', label: 'début de journée' },
  { id: 'avant_repas', label: 'avant chaque repas' },
  { id: 'apres_repas', label: 'après chaque repas' },
  { id: 'avant_sieste', label: 'avant la sieste' },
  { id: 'apres_sieste', label: 'après la sieste' },
  { id: 'fin_journee', label: 'fin de journée' },
] as const;

/** The moment's French label (the same in every language), or the id itself when unknown. */
export function libelleMoment(id: string): string {
  return MOMENTS_RITUEL.find((m) => m.id === id)?.label ?? id;
}

export interface Rituel {
  id: number;
  nom: string;
  moment: string;
  duree_min: number | null;
  contenu: string | null;
  /** ISO 8601 UTC timestamp. */
  date_creation: string;
}

export interface RituelValeurs {
  nom: string;
  moment: string;
  duree_min: number | null;
  contenu: string | null;
}

export const RITUEL_VIDE: Readonly<RituelValeurs> = Object.freeze({
  nom: '',
  moment: 'debut_journee',
  duree_min: null,
  contenu: null,
});

export async function listRituels(): Promise<Rituel[]> {
  const db = await getDb();
  return db.select<Rituel>('SELECT id, nom, moment, duree_min, contenu, date_creation FROM rituels ORDER BY id');
}

export async function createRituel(valeurs: RituelValeurs): Promise<number> {
  const db = await getDb();
  const result = await db.execute(
    'INSERT INTO rituels (nom, moment, duree_min, contenu, date_creation) VALUES ($1, $2, $3, $4, $5)',
    [valeurs.nom.trim(), valeurs.moment, valeurs.duree_min, trimmedOrNull(valeurs.contenu), new Date().toISOString()],
  );
  return result.lastInsertId;
}

export async function updateRituel(id: number, valeurs: RituelValeurs): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE rituels SET nom = $1, moment = $2, duree_min = $3, contenu = $4 WHERE id = $5', [
    valeurs.nom.trim(),
    valeurs.moment,
    valeurs.duree_min,
    trimmedOrNull(valeurs.contenu),
    id,
  ]);
}

export async function deleteRituel(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM rituels WHERE id = $1', [id]);
}
