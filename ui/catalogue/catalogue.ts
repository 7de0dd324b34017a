// The built-in catalogue: seeded once per catalogue version into `activites`, and read in the
// interface language through overlays loaded on first need (French needs none).
import { getDb, getSettings, setSettings } from '../db';
import type { CatalogueEntry } from './builtin';
import { TEXT_FIELDS, type Activite, type TraductionActivite } from './activite';

export const CATALOGUE_VERSION_KEY = 'catalogue.activites.version';
export const CATALOGUE_VERSION = '3';

const INSERT_ACTIVITE =
  'INSERT OR IGNORE INTO activites (id, titre, theme_principal, themes_secondaires_json, age_min_mois, ' +
  'age_max_mois, duree_min_min, duree_max_min, nb_enfants_min, nb_enfants_max, materiel_texte, lieu, ' +
  'autonomie_am, energie_enfant, deroule, benefices, variations, conseils_securite, saisonnalite, ' +
  'saison_debut, saison_fin, fete_id, date_creation) ' +
  'VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, $22, $23)';

function insertValues(a: CatalogueEntry, createdAt: string): unknown[] {
  return [
    a.id,
    a.titre,
    a.theme_principal,
    JSON.stringify(a.themes_secondaires ?? []),
    a.age_min_mois,
    a.age_max_mois,
    a.duree_min_min,
    a.duree_max_min,
    a.nb_enfants_min ?? null,
    a.nb_enfants_max ?? null,
    a.materiel_texte ?? '',
    a.lieu,
    a.autonomie_am,
    a.energie_enfant,
    a.deroule ?? '',
    a.benefices ?? '',
    a.variations ?? '',
    a.conseils_securite ?? '',
    a.saisonnalite ?? 'toute annee',
    a.saison_debut ?? null,
    a.saison_fin ?? null,
    a.fete_id ?? null,
    createdAt,
  ];
}

// The safety of a built-in activity (from what age, with what material, with what advice) follows
// the program's catalogue even in a database seeded by an older one: a corrected age or a bead
// size must reach every minder. Built-in rows are read-only, so nothing of hers is overwritten;
// their other texts stay as seeded.
const UPDATE_SECURITE =
  'UPDATE activites SET age_min_mois = $2, age_max_mois = $3, materiel_texte = $4, conseils_securite = $5 ' +
  'WHERE id = $1 AND est_personnel = 0';

/**
 * Copies both catalogues into `activites` unless the stored version is current, and brings the
 * safety columns of the built-in rows up to date. A failure propagates and leaves the version
 * unwritten so the next call resumes.
 */
export async function seedCatalogue(): Promise<void> {
  if ((await getSettings(CATALOGUE_VERSION_KEY)) === CATALOGUE_VERSION) return;
  // The catalogue's texts are a large script of their own, read only when a seeding is due.
  const { CORE_CATALOGUE, SEASONAL_CATALOGUE } = await import('./builtin');
  const createdAt = new Date().toISOString();
  const db = await getDb();
  for (const a of [...CORE_CATALOGUE, ...SEASONAL_CATALOGUE]) {
    await db.execute(INSERT_ACTIVITE, insertValues(a, createdAt));
    await db.execute(UPDATE_SECURITE, [a.id, a.age_min_mois, a.age_max_mois, a.materiel_texte ?? '', a.conseils_securite ?? '']);
  }
  await setSettings(CATALOGUE_VERSION_KEY, CATALOGUE_VERSION);
}

type Overlay = Map<string, TraductionActivite>;
type OverlayFile = { default: Record<string, TraductionActivite> };

// Each language's two resources become separate chunks, fetched only when that language is used.
const OVERLAY_LOADERS: Record<string, () => Promise<[OverlayFile, OverlayFile]>> = {
  en: () => Promise.all([import('../../data/catalogue/en/core.json'), import('../../data/catalogue/en/seasonal.json')]),
  es: () => Promise.all([import('../../data/catalogue/es/core.json'), import('../../data/catalogue/es/seasonal.json')]),
  de: () => Promise.all([import('../../data/catalogue/de/core.json'), import('../../data/catalogue/de/seasonal.json')]),
};

let loadedCode: string | null = null;
let overlay: Overlay = new Map();

/** Test seam: replaces how an overlay language is fetched. */
export function setOverlayLoaderForTests(code: string, loader: (() => Promise<[OverlayFile, OverlayFile]>) | null): void {
  if (loader) OVERLAY_LOADERS[code] = loader;
  else delete OVERLAY_LOADERS[code];
  loadedCode = null;
  overlay = new Map();
}

/** Makes the overlay of an interface language current. Never fails: a failed load keeps French. */
export async function setCatalogueLanguage(langue: string): Promise<void> {
  const code = (langue ?? '').slice(0, 2).toLowerCase();
  if (code === loadedCode) return;
  if (code === 'fr') {
    overlay = new Map();
    loadedCode = 'fr';
    return;
  }
  const load = OVERLAY_LOADERS[code];
  // Recorded before the load so that a failure is not retried until the language changes.
  loadedCode = code;
  if (!load) {
    overlay = new Map();
    return;
  }
  try {
    const [coreTexts, seasonalTexts] = await load();
    overlay = new Map([...Object.entries(coreTexts.default), ...Object.entries(seasonalTexts.default)]);
  } catch (e) {
    console.warn('[activites] translations not loaded, staying in French:', e);
    overlay = new Map();
  }
}

/** The activity with the current overlay applied; blank translated texts keep the French. */
export function translateActivite(a: Activite): Activite {
  const texts = overlay.get(a.id);
  if (!texts) return a;
  const textes_fr = { titre: a.titre, materiel_texte: a.materiel_texte, deroule: a.deroule, variations: a.variations, conseils_securite: a.conseils_securite };
  const out: Activite = { ...a, textes_fr };
  for (const field of TEXT_FIELDS) {
    const t = texts[field];
    if (typeof t === 'string' && t.trim() !== '') out[field] = t;
  }
  return out;
}
