// What the wizard reads and writes besides its own state and the working days: the first name
// and hours on profile row 1, the template day, a quick list of children (expected on her
// working days) and the preferred themes. The first name and the children are written through the
// profile's and the children's repositories, journaled like every other change of them: after a
// reset on a computer already paired, the companion receives them as it would any later edit.
// The hours, the template day and the themes stay on this computer.
import { JOURS_LUNDI_DIMANCHE } from '../../app/dates';
import { ENFANT_FIELDS, JOURNEE_ENTIERE, createEnfant, deleteEnfant, getEnfant, updateEnfant, type Enfant } from '../../children';
import { deletePhoto } from '../../photos';
import { getDb, unjournaled, withTransaction } from '../../db';
import { estHeureComplete } from '../../day';
import { estTravaille, loadJoursTravail, saveProfilPrenom, type JoursTravail } from '../../profile';

export const HEURE_ACCUEIL_PAR_DEFAUT = '07:30';
export const HEURE_DERNIER_DEPART_PAR_DEFAUT = '18:30';

/** A time of day as the time fields give it: "HH:MM", 00:00 to 23:59. */
export function estHeureValide(value: string): boolean {
  return estHeureComplete(value);
}

export async function loadPrenomAm(): Promise<string> {
  const db = await getDb();
  const rows = await db.select<{ prenom: string | null }>('SELECT prenom FROM profil_am WHERE id = 1');
  return rows[0]?.prenom ?? '';
}

/** Stores her first name, journaled as the profile page's saves are, so that it reaches a paired device. */
export async function savePrenomAm(prenom: string): Promise<void> {
  await saveProfilPrenom(prenom);
}

export interface HorairesAccueil {
  heureAccueil: string;
  heureDernierDepart: string;
}

export async function loadHorairesAccueil(): Promise<HorairesAccueil> {
  const db = await getDb();
  const rows = await db.select<{ heure_accueil: string | null; heure_dernier_depart: string | null }>(
    'SELECT heure_accueil, heure_dernier_depart FROM profil_am WHERE id = 1',
  );
  return {
    heureAccueil: rows[0]?.heure_accueil ?? HEURE_ACCUEIL_PAR_DEFAUT,
    heureDernierDepart: rows[0]?.heure_dernier_depart ?? HEURE_DERNIER_DEPART_PAR_DEFAUT,
  };
}

export interface PlageModele {
  plage_nom: string;
  type: string;
  heure_debut: string;
  heure_fin: string;
}

/** The template day kept in `horaires`, from the first arrival to the last departure. */
export function modeleHoraires(accueil: string, depart: string): PlageModele[] {
  return [
    { plage_nom: 'accueil échelonné', type: 'accueil', heure_debut: accueil, heure_fin: '09:00' },
    { plage_nom: 'activité matin', type: 'activite_dirigee', heure_debut: '09:30', heure_fin: '10:30' },
    { plage_nom: 'sortie / promenade', type: 'activite_exterieure', heure_debut: '10:30', heure_fin: '11:30' },
    { plage_nom: 'repas du midi', type: 'repas', heure_debut: '11:45', heure_fin: '12:30' },
    { plage_nom: 'sieste', type: 'sieste', heure_debut: '12:45', heure_fin: '14:45' },
    { plage_nom: 'goûter', type: 'repas', heure_debut: '15:30', heure_fin: '16:00' },
    { plage_nom: 'activité après-midi', type: 'activite_dirigee', heure_debut: '16:00', heure_fin: '17:00' },
    { plage_nom: 'jeu libre / départ', type: 'depart', heure_debut: '17:00', heure_fin: depart },
  ];
}

/** Stores the two hours and rebuilds the template day from them, all or nothing. */
export async function saveHorairesAccueil(accueil: string, depart: string): Promise<void> {
  await withTransaction(async (tx) => {
    await unjournaled(tx, 'the hours stay on this computer').execute(
      `INSERT INTO profil_am (id, heure_accueil, heure_dernier_depart) VALUES (1, $1, $2)
       ON CONFLICT(id) DO UPDATE SET heure_accueil = excluded.heure_accueil, heure_dernier_depart = excluded.heure_dernier_depart`,
      [accueil, depart],
    );
    await tx.execute('DELETE FROM horaires');
    for (const plage of modeleHoraires(accueil, depart)) {
      await tx.execute('INSERT INTO horaires (plage_nom, heure_debut, heure_fin, type) VALUES ($1, $2, $3, $4)', [
        plage.plage_nom,
        plage.heure_debut,
        plage.heure_fin,
        plage.type,
      ]);
    }
  });
}

// The quick list shows and writes three fields of the child record.
const QUICK_FIELDS = ['id', 'prenom', 'date_naissance'] as const;
export type EnfantRapide = Pick<Enfant, (typeof QUICK_FIELDS)[number]>;
const { id: ID } = ENFANT_FIELDS;

/** Every child, archived ones too, in the order they were added. */
export async function listEnfantsRapides(): Promise<EnfantRapide[]> {
  const db = await getDb();
  const columns = QUICK_FIELDS.map((f) => `${ENFANT_FIELDS[f].column} AS ${f}`).join(', ');
  return db.select<EnfantRapide>(`SELECT ${columns} FROM enfants ORDER BY ${ID.column} ASC`);
}

/**
 * The presence of a child added here: every day she works, both halves. The wizard asks for no
 * presence, and a child without one would never be expected on today's screen or in a plan.
 */
export function presenceDesJoursTravailles(jours: JoursTravail): Pick<Enfant, 'jours_presence' | 'demi_journees'> {
  const travailles = JOURS_LUNDI_DIMANCHE.filter((jour) => estTravaille(jours[jour]));
  return {
    jours_presence: travailles,
    demi_journees: Object.fromEntries(travailles.map((jour) => [jour, { ...JOURNEE_ENTIERE }])),
  };
}

/** Adds a child, expected on the working days already stored (the step before this one). */
export async function addEnfantRapide(prenom: string, dateNaissance: string | null): Promise<void> {
  const presence = presenceDesJoursTravailles(await loadJoursTravail());
  await createEnfant({
    ...presence, prenom: prenom.trim(), date_naissance: dateNaissance, nom: null, genre: null, photo_path: null, heure_arrivee: null,
    heure_depart: null, allergies: null, preferences: null, a_eviter: null, langue_maison: null, parent1_nom: null, parent1_tel: null,
    parent1_email: null, parent2_nom: null, parent2_tel: null, parent2_email: null,
  });
}

export async function updateEnfantRapide(id: number, prenom: string, dateNaissance: string | null): Promise<void> {
  await updateEnfant(id, { prenom: prenom.trim(), date_naissance: dateNaissance });
}

export interface ThemePedagogique {
  id: string;
  emoji: string;
}

/** The themes offered by the wizard, in the order shown; labels are "themes." + id. */
export const THEMES_PEDAGOGIQUES: readonly ThemePedagogique[] = [
  { id: 'motricite_globale', emoji: '🏃' },
  { id: 'motricite_fine', emoji: '✋' },
  { id: 'langage', emoji: '💬' },
  { id: 'sensoriel', emoji: '👀' },
  { id: 'jeu_symbolique', emoji: '🧸' },
  { id: 'creatif', emoji: '🎨' },
  { id: 'musical', emoji: '🎵' },
  { id: 'logique', emoji: '🧩' },
  // Not "nature" as among activities and material themes: this list has its own id.
  { id: 'eveil_nature', emoji: '🌳' },
];

/** The chosen themes; all of them until a choice has been stored. */
export async function loadThemesPreferes(): Promise<string[]> {
  const db = await getDb();
  const rows = await db.select<{ theme_id: string; actif: number }>(
    'SELECT theme_id, actif FROM preferences_themes ORDER BY rowid ASC',
  );
  if (rows.length === 0) return THEMES_PEDAGOGIQUES.map((theme) => theme.id);
  return rows.filter((row) => row.actif === 1).map((row) => row.theme_id);
}

/** Stores one row per offered theme, active when chosen. */
export async function saveThemesPreferes(choisis: readonly string[]): Promise<void> {
  await withTransaction(async (tx) => {
    await tx.execute('DELETE FROM preferences_themes');
    for (const theme of THEMES_PEDAGOGIQUES) {
      await tx.execute('INSERT INTO preferences_themes (theme_id, actif) VALUES ($1, $2)', [
        theme.id,
        choisis.includes(theme.id) ? 1 : 0,
      ]);
    }
  });
}

/**
 * Deletes a child the way the children's pages do: its reports and ratings go with it, the
 * deletion is journaled, and its stored photo file is removed.
 */
export async function deleteEnfantRapide(id: number): Promise<void> {
  const enfant = await getEnfant(id);
  await deleteEnfant(id);
  await deletePhoto(enfant?.photo_path ?? null);
}
