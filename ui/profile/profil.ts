// The childminder's profile: row 1 of `profil_am` as one record, its load and its save. The save
// journals the identity fields for the companion application; hours, working days and the
// local preferences stay on this computer.
import { trimmedOrNull } from '../app';
import { getDb, withSyncedWrites } from '../db';
import { loadJoursTravail, saveJoursTravail, type JoursTravail } from './joursTravail';

export type DemarrerPar = 'aujourdhui' | 'mon_planning' | 'accueil_perso';

export interface ProfilComplet {
  prenom: string;
  nom: string;
  /** The picture as a data URL. */
  photo: string | null;
  numero_agrement: string;
  /** "YYYY-MM-DD". */
  date_premier_agrement: string | null;
  capacite_accueil: number;
  adresse: string;
  langue: string;
  demarrer_par: DemarrerPar;
  notifier_changements: boolean;
  heure_accueil: string;
  heure_dernier_depart: string;
  jours_travail: JoursTravail;
}

export const PROFIL_DEFAUT: Readonly<ProfilComplet> = Object.freeze({
  prenom: '',
  nom: '',
  photo: null,
  numero_agrement: '',
  date_premier_agrement: null,
  capacite_accueil: 3,
  adresse: '',
  langue: 'fr',
  demarrer_par: 'aujourdhui',
  notifier_changements: true,
  heure_accueil: '07:30',
  heure_dernier_depart: '18:30',
  jours_travail: Object.freeze({}) as JoursTravail,
});

interface ProfilRow {
  prenom: string | null;
  nom: string | null;
  photo: string | null;
  numero_agrement: string | null;
  date_premier_agrement: string | null;
  capacite_accueil: number | null;
  adresse: string | null;
  langue: string | null;
  demarrer_par: string | null;
  notifier_changements: number | null;
  heure_accueil: string | null;
  heure_dernier_depart: string | null;
}

function fromRow(row: ProfilRow | undefined, jours_travail: JoursTravail): ProfilComplet {
  if (!row) return { ...PROFIL_DEFAUT, jours_travail };
  return {
    prenom: row.prenom ?? '',
    nom: row.nom ?? '',
    photo: row.photo,
    numero_agrement: row.numero_agrement ?? '',
    date_premier_agrement: row.date_premier_agrement,
    capacite_accueil: row.capacite_accueil ?? PROFIL_DEFAUT.capacite_accueil,
    adresse: row.adresse ?? '',
    langue: row.langue ?? PROFIL_DEFAUT.langue,
    demarrer_par: (row.demarrer_par ?? PROFIL_DEFAUT.demarrer_par) as DemarrerPar,
    notifier_changements: row.notifier_changements === null ? true : row.notifier_changements === 1,
    heure_accueil: row.heure_accueil ?? PROFIL_DEFAUT.heure_accueil,
    heure_dernier_depart: row.heure_dernier_depart ?? PROFIL_DEFAUT.heure_dernier_depart,
    jours_travail,
  };
}

export async function loadProfilComplet(): Promise<ProfilComplet> {
  const db = await getDb();
  const [rows, jours] = await Promise.all([
    db.select<ProfilRow>(
      `SELECT prenom, nom, photo, numero_agrement, date_premier_agrement, capacite_accueil, adresse, langue,
              demarrer_par, notifier_changements, heure_accueil, heure_dernier_depart
       FROM profil_am WHERE id = 1`,
    ),
    loadJoursTravail(),
  ]);
  return fromRow(rows[0], jours);
}

/** What the companion application receives of a save, in this order. */
export function profilSyncPayload(profil: ProfilComplet): Record<string, unknown> {
  return {
    id: 1,
    prenom: profil.prenom.trim(),
    nom: trimmedOrNull(profil.nom),
    photo: profil.photo,
    numero_agrement: trimmedOrNull(profil.numero_agrement),
    date_premier_agrement: profil.date_premier_agrement,
    capacite_accueil: profil.capacite_accueil,
    adresse: trimmedOrNull(profil.adresse),
  };
}

/** Saves everything but the hours, with its journal entry, all or nothing. */
export async function saveProfilComplet(profil: ProfilComplet): Promise<void> {
  const row = {
    ...profilSyncPayload(profil),
    langue: profil.langue,
    demarrer_par: profil.demarrer_par,
    notifier_changements: profil.notifier_changements ? 1 : 0,
  };
  await withSyncedWrites(async (tx, writes) => {
    await writes.upsert('profil_am', row, { key: ['id'], take: Object.keys(row).filter((c) => c !== 'id') }, {
      tableName: 'profil_am',
      rowId: 1,
      op: 'update',
      payload: profilSyncPayload(profil),
      rowUpdatedAt: new Date().toISOString(),
    });
    await saveJoursTravail(profil.jours_travail, tx);
  });
}

/**
 * Stores her first name alone (the first-run wizard), leaving every other column as it is, and
 * journals the profile's identity with it as a save of the profile page does.
 */
export async function saveProfilPrenom(prenom: string): Promise<void> {
  const profil = { ...(await loadProfilComplet()), prenom };
  await withSyncedWrites(async (_tx, writes) => {
    await writes.upsert('profil_am', { id: 1, prenom: prenom.trim() }, { key: ['id'], take: ['prenom'] }, {
      tableName: 'profil_am',
      rowId: 1,
      op: 'update',
      payload: profilSyncPayload(profil),
      rowUpdatedAt: new Date().toISOString(),
    });
  });
}
