// The only way the interface reads activities: rows of `activites` as `Activite` records in the
// interface language, and the activity-to-material map. Read-only.
import { getDb, type Row } from '../db';
import { currentLanguage } from '../app/i18n';
import type { Activite } from './activite';
import { seedCatalogue, setCatalogueLanguage, translateActivite } from './catalogue';

export { seedCatalogue };

const SELECT_ACTIVITES =
  'SELECT id, titre, theme_principal, themes_secondaires_json, age_min_mois, age_max_mois, duree_min_min, ' +
  'duree_max_min, nb_enfants_min, nb_enfants_max, materiel_texte, lieu, autonomie_am, energie_enfant, deroule, ' +
  'benefices, variations, conseils_securite, saisonnalite, saison_debut, saison_fin, fete_id, est_personnel ' +
  'FROM activites';

function themesSecondaires(raw: unknown): string[] {
  if (typeof raw !== 'string' || raw === '') return [];
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? (value as string[]) : [];
  } catch {
    return [];
  }
}

const text = (v: unknown, fallback = ''): string => (v === null || v === undefined ? fallback : (v as string));
const nullable = <T>(v: unknown): T | null => (v === null || v === undefined ? null : (v as T));

/** Maps one row; only NULL takes a default, an empty text stays empty. */
export function activiteFromRow(row: Row): Activite {
  return {
    id: row.id as string,
    titre: row.titre as string,
    theme_principal: row.theme_principal as string,
    themes_secondaires: themesSecondaires(row.themes_secondaires_json),
    age_min_mois: row.age_min_mois as number,
    age_max_mois: row.age_max_mois as number,
    duree_min_min: row.duree_min_min as number,
    duree_max_min: row.duree_max_min as number,
    nb_enfants_min: nullable<number>(row.nb_enfants_min),
    nb_enfants_max: nullable<number>(row.nb_enfants_max),
    materiel_texte: text(row.materiel_texte),
    lieu: text(row.lieu, 'les_deux'),
    autonomie_am: text(row.autonomie_am, 'moyenne'),
    energie_enfant: text(row.energie_enfant, 'moderee'),
    deroule: text(row.deroule),
    benefices: text(row.benefices),
    variations: text(row.variations),
    conseils_securite: text(row.conseils_securite),
    saisonnalite: text(row.saisonnalite, 'toute annee'),
    saison_debut: nullable<string>(row.saison_debut),
    saison_fin: nullable<string>(row.saison_fin),
    fete_id: nullable<string>(row.fete_id),
    est_personnel: row.est_personnel === 1,
  };
}

/** Every activity, in storage order (the planning engine's last tie-break), in the interface language. */
export async function loadActivites(): Promise<Activite[]> {
  await setCatalogueLanguage(currentLanguage() || 'fr');
  const db = await getDb();
  const rows = await db.select(SELECT_ACTIVITES);
  return rows.map((row) => translateActivite(activiteFromRow(row)));
}

/** Activity id → linked material ids, in row order. */
export async function loadActiviteMaterielMapping(): Promise<Map<string, number[]>> {
  const db = await getDb();
  const rows = await db.select<{ activite_id: string; materiel_id: number }>(
    'SELECT activite_id, materiel_id FROM activite_materiel_mapping',
  );
  const map = new Map<string, number[]>();
  for (const { activite_id, materiel_id } of rows) {
    const list = map.get(activite_id);
    if (list) list.push(materiel_id);
    else map.set(activite_id, [materiel_id]);
  }
  return map;
}
