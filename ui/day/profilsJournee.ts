// Day profiles and their time slots: the records and their repository. Slots are listed in time
// order (the zero-padded start text), then by id. Nothing here is journaled: a day structure stays
// on the computer where it was made.
import { getDb, withTransaction, type Transaction } from '../db';
import { trimmedOrNull } from '../app';

export interface ProfilJournee {
  id: number;
  nom: string;
  is_default: boolean;
}

export interface Plage {
  id: number;
  profil_id: number;
  nom: string;
  /** One of `PLAGE_TYPES` when written by this program; kept as stored otherwise. */
  type: string;
  heure_debut: string;
  heure_fin: string;
  contenu: string | null;
  est_protegee: boolean;
}

/** A slot to create: every field but the id. */
export type PlageACreer = Omit<Plage, 'id' | 'contenu'> & { contenu?: string | null };

/** A slot's new values: every field but the id and the owning profile. */
export type PlageAModifier = Omit<PlageACreer, 'profil_id'>;

interface ProfilRow {
  id: number;
  nom: string;
  is_default: number | null;
}

interface PlageRow {
  id: number;
  profil_id: number;
  nom: string;
  type: string;
  heure_debut: string;
  heure_fin: string;
  contenu: string | null;
  est_protegee: number | null;
}

const profilFromRow = (row: ProfilRow): ProfilJournee => ({ id: row.id, nom: row.nom, is_default: row.is_default === 1 });

const plageFromRow = (row: PlageRow): Plage => ({
  id: row.id,
  profil_id: row.profil_id,
  nom: row.nom,
  type: row.type,
  heure_debut: row.heure_debut,
  heure_fin: row.heure_fin,
  contenu: row.contenu,
  est_protegee: row.est_protegee === 1,
});

type Executor = Pick<Transaction, 'execute' | 'select'>;

export async function listProfilsJournee(): Promise<ProfilJournee[]> {
  return listProfilsWith(await getDb());
}

async function listProfilsWith(ex: Executor): Promise<ProfilJournee[]> {
  const rows = await ex.select<ProfilRow>('SELECT id, nom, is_default FROM profils_journee ORDER BY id');
  return rows.map(profilFromRow);
}

export async function createProfilJournee(nom: string, isDefault = false): Promise<number> {
  return createProfilWith(await getDb(), nom, isDefault);
}

async function createProfilWith(ex: Executor, nom: string, isDefault: boolean): Promise<number> {
  const result = await ex.execute('INSERT INTO profils_journee (nom, is_default) VALUES ($1, $2)', [
    nom.trim(),
    isDefault ? 1 : 0,
  ]);
  return result.lastInsertId;
}

export async function renameProfilJournee(id: number, nom: string): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE profils_journee SET nom = $1 WHERE id = $2', [nom.trim(), id]);
}

/** Deletes the profile; its slots go with it (ON DELETE CASCADE). */
export async function deleteProfilJournee(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM profils_journee WHERE id = $1', [id]);
}

export async function listPlages(profilId: number): Promise<Plage[]> {
  return listPlagesWith(await getDb(), profilId);
}

async function listPlagesWith(ex: Executor, profilId: number): Promise<Plage[]> {
  const rows = await ex.select<PlageRow>(
    `SELECT id, profil_id, nom, type, heure_debut, heure_fin, contenu, est_protegee
     FROM plages WHERE profil_id = $1 ORDER BY heure_debut, id`,
    [profilId],
  );
  return rows.map(plageFromRow);
}

export async function createPlage(plage: PlageACreer): Promise<number> {
  return createPlageWith(await getDb(), plage);
}

async function createPlageWith(ex: Executor, plage: PlageACreer): Promise<number> {
  const result = await ex.execute(
    `INSERT INTO plages (profil_id, nom, type, heure_debut, heure_fin, contenu, est_protegee)
     VALUES ($1, $2, $3, $4, $5, $6, $7)`,
    [
      plage.profil_id,
      plage.nom.trim(),
      plage.type,
      plage.heure_debut,
      plage.heure_fin,
      trimmedOrNull(plage.contenu),
      plage.est_protegee ? 1 : 0,
    ],
  );
  return result.lastInsertId;
}

export async function updatePlage(id: number, plage: PlageAModifier): Promise<void> {
  const db = await getDb();
  await db.execute(
    `UPDATE plages SET nom = $1, type = $2, heure_debut = $3, heure_fin = $4, contenu = $5, est_protegee = $6
     WHERE id = $7`,
    [plage.nom.trim(), plage.type, plage.heure_debut, plage.heure_fin, trimmedOrNull(plage.contenu), plage.est_protegee ? 1 : 0, id],
  );
}

export async function deletePlage(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM plages WHERE id = $1', [id]);
}

/** Copies the slots of one profile into another, in list order; a failure leaves the ones already copied. */
async function copyPlagesWith(ex: Executor, fromProfilId: number, toProfilId: number): Promise<void> {
  for (const { id: _id, profil_id: _from, ...plage } of await listPlagesWith(ex, fromProfilId)) {
    await createPlageWith(ex, { ...plage, profil_id: toProfilId });
  }
}

/**
 * Creates a (non-default) profile holding a copy of another one's slots, all in one transaction:
 * a failed copy leaves neither a half-filled profile nor a duplicate when the user tries again.
 */
export async function createProfilJourneeWithPlages(nom: string, fromProfilId: number | null): Promise<number> {
  return withTransaction(async (tx) => {
    const id = await createProfilWith(tx, nom, false);
    if (fromProfilId !== null) await copyPlagesWith(tx, fromProfilId, id);
    return id;
  });
}

/** The first profile marked default, else the lowest id, else null. */
export async function getDefaultProfilId(): Promise<number | null> {
  const profils = await listProfilsJournee();
  return (profils.find((p) => p.is_default) ?? profils[0])?.id ?? null;
}

export { createPlageWith, createProfilWith, listProfilsWith, type Executor };
