import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { getDb, getSettings, setSettings } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import type { Activite } from './activite';
import { CORE_CATALOGUE, SEASONAL_CATALOGUE } from './builtin';
import { CATALOGUE_VERSION_KEY, seedCatalogue, setCatalogueLanguage, setOverlayLoaderForTests, translateActivite } from './catalogue';
import { activiteFromRow, loadActiviteMaterielMapping, loadActivites } from './activitesRepo';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});
afterEach(() => {
  vi.restoreAllMocks();
});

const count = async (sql: string, values: unknown[] = []) => {
  const [row] = await (await getDb()).select<{ n: number }>(sql, values);
  return row.n;
};

describe('seeding the built-in catalogue', () => {
  it('keeps an existing row, adds the others once, and marks the version', async () => {
    const db = await getDb();
    await db.execute(
      "INSERT INTO activites (id, titre, theme_principal, age_min_mois, age_max_mois, duree_min_min, duree_max_min, lieu, date_creation) VALUES ('ACT001', 'mon parcours', 'langage', 6, 12, 1, 2, 'interieur', 'x')",
    );
    await seedCatalogue();
    expect(await count('SELECT COUNT(*) AS n FROM activites')).toBe(150);
    expect(await count("SELECT COUNT(*) AS n FROM activites WHERE id = 'ACT001' AND titre = 'mon parcours'")).toBe(1);
    expect(await count("SELECT COUNT(DISTINCT date_creation) AS n FROM activites WHERE id <> 'ACT001'")).toBe(1);
    expect(await count('SELECT COUNT(*) AS n FROM activites WHERE est_personnel <> 0')).toBe(0);
    expect(await getSettings(CATALOGUE_VERSION_KEY)).toBe('3');

    const [acts33] = await db.select<{ themes_secondaires_json: string; saison_debut: string; fete_id: string }>(
      "SELECT themes_secondaires_json, saison_debut, fete_id FROM activites WHERE id = 'ACTS33'",
    );
    expect(acts33).toEqual({ themes_secondaires_json: '["motricite_globale","jeu_symbolique"]', saison_debut: '02-01', fete_id: 'carnaval' });
  });

  it('does nothing once the version is current, and only adds missing ids for an older version', async () => {
    const db = await getDb();
    await db.execute("DELETE FROM activites WHERE id = 'ACT050'");
    await seedCatalogue();
    expect(await count("SELECT COUNT(*) AS n FROM activites WHERE id = 'ACT050'")).toBe(0);

    await setSettings(CATALOGUE_VERSION_KEY, '1');
    await seedCatalogue();
    expect(await count('SELECT COUNT(*) AS n FROM activites')).toBe(150);
    expect(await count("SELECT COUNT(*) AS n FROM activites WHERE id = 'ACT001' AND titre = 'mon parcours'")).toBe(1);
    expect(await getSettings(CATALOGUE_VERSION_KEY)).toBe('3');
  });

  it('brings the safety of built-in rows seeded by an older catalogue up to date, and leaves her own activities alone', async () => {
    const db = await getDb();
    // Bead threading as an older catalogue had it: from 30 months with beads of 3 cm.
    await db.execute("UPDATE activites SET age_min_mois = 30, materiel_texte = 'perles de 3 cm', conseils_securite = '', titre = 'perles' WHERE id = 'ACT010'");
    await db.execute(
      "INSERT INTO activites (id, titre, theme_principal, age_min_mois, age_max_mois, duree_min_min, duree_max_min, lieu, conseils_securite, est_personnel, date_creation) VALUES ('PERSO1', 'mes perles', 'langage', 12, 24, 1, 2, 'interieur', '', 1, 'x')",
    );
    await setSettings(CATALOGUE_VERSION_KEY, '2');
    await seedCatalogue();
    const [perles] = await db.select<{ titre: string; age_min_mois: number; materiel_texte: string; conseils_securite: string }>(
      "SELECT titre, age_min_mois, materiel_texte, conseils_securite FROM activites WHERE id = 'ACT010'",
    );
    expect(perles).toMatchObject({ titre: 'perles', age_min_mois: 36 });
    expect(perles.materiel_texte).toContain('4 cm');
    expect(perles.conseils_securite).toContain('4 cm');
    expect(await count("SELECT COUNT(*) AS n FROM activites WHERE id = 'PERSO1' AND age_min_mois = 12 AND conseils_securite = ''")).toBe(1);
    await db.execute("DELETE FROM activites WHERE id = 'PERSO1'");
  });
});

describe('reading activities', () => {
  const row = (over: Record<string, unknown> = {}) => ({
    id: 'X1', titre: 't', theme_principal: 'logique', themes_secondaires_json: '[]', age_min_mois: 6, age_max_mois: 12,
    duree_min_min: 1, duree_max_min: 5, nb_enfants_min: 1, nb_enfants_max: null, materiel_texte: null, lieu: null,
    autonomie_am: null, energie_enfant: null, deroule: '', benefices: null, variations: null, conseils_securite: null,
    saisonnalite: null, saison_debut: null, saison_fin: null, fete_id: null, est_personnel: 0, ...over,
  });

  it.each([
    ['not JSON', '{oops', []],
    ['an object', '{"a":1}', []],
    ['an empty array', '[]', []],
    ['an empty column', '', []],
    ['NULL', null, []],
    ['two themes', '["logique","langage"]', ['logique', 'langage']],
  ])('secondary themes from %s', (_label, raw, expected) => {
    expect(activiteFromRow(row({ themes_secondaires_json: raw })).themes_secondaires).toEqual(expected);
  });

  it('replaces only NULL with the defaults', () => {
    const a = activiteFromRow(row());
    expect([a.lieu, a.autonomie_am, a.energie_enfant, a.saisonnalite]).toEqual(['les_deux', 'moyenne', 'moderee', 'toute annee']);
    expect([a.nb_enfants_max, a.materiel_texte, a.deroule, a.est_personnel]).toEqual([null, '', '', false]);
    const b = activiteFromRow(row({ lieu: '', est_personnel: 1 }));
    expect([b.lieu, b.est_personnel]).toEqual(['', true]);
  });

  it('reads in storage order, in the interface language, without touching the stored French', async () => {
    await setCatalogueLanguage('fr');
    const french = await loadActivites();
    // Storage order: core then seasonal, each in id order; ACT050 was deleted and added back last.
    const ids = [...CORE_CATALOGUE, ...SEASONAL_CATALOGUE].map((a) => a.id).filter((id) => id !== 'ACT050');
    expect(french.map((a) => a.id)).toEqual([...ids, 'ACT050']);

    await setCatalogueLanguage('de-DE');
    const german = (await (await getDb()).select('SELECT * FROM activites WHERE id = $1', ['ACT002'])).map(activiteFromRow).map(translateActivite)[0];
    expect(german.titre).not.toBe(french[1].titre);
    expect(german.theme_principal).toBe(french[1].theme_principal);
    const [stored] = await (await getDb()).select<{ titre: string }>("SELECT titre FROM activites WHERE id = 'ACT002'");
    expect(stored.titre).toBe(french[1].titre);
  });

  it('maps activities to their material in row order', async () => {
    const db = await getDb();
    expect(await loadActiviteMaterielMapping()).toEqual(new Map());
    for (const nom of ['balle', 'cube', 'foulard'])
      await db.execute("INSERT INTO materiel (nom, date_creation) VALUES ($1, 'x')", [nom]);
    const ids = (await db.select<{ id: number }>('SELECT id FROM materiel ORDER BY id')).map((r) => r.id);
    await db.execute('INSERT INTO activite_materiel_mapping (activite_id, materiel_id) VALUES ($1, $2), ($1, $3), ($4, $5)', [
      'ACT010', ids[2], ids[0], 'ACT011', ids[1],
    ]);
    const map = await loadActiviteMaterielMapping();
    expect(map.get('ACT011')).toEqual([ids[1]]);
    expect(map.get('ACT010')?.sort()).toEqual([ids[0], ids[2]].sort());
  });
});

describe('language overlays', () => {
  const base = { id: 'ACT001', titre: 'Parcours coussins', conseils_securite: 'attention', deroule: '1. a', benefices: 'b', variations: 'v', materiel_texte: 'm' } as Activite;

  it('applies English for en-GB and keeps French for a language without texts, silently', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await setCatalogueLanguage('en-GB');
    expect(translateActivite(base).titre).not.toBe('Parcours coussins');
    await setCatalogueLanguage('it');
    expect(translateActivite(base)).toBe(base);
    await setCatalogueLanguage('fr');
    expect(warn).not.toHaveBeenCalled();
  });

  it('keeps the French of a blank translated field', async () => {
    setOverlayLoaderForTests('en', async () => [
      { default: { ACT001: { titre: 'cushion course', materiel_texte: 'cushions', deroule: '1. x', benefices: 'y', variations: 'z', conseils_securite: '   ' } } },
      { default: {} },
    ]);
    await setCatalogueLanguage('en');
    const t = translateActivite(base);
    expect([t.titre, t.conseils_securite]).toEqual(['cushion course', 'attention']);
  });

  it('warns once when a language fails to load and does not retry until the language changes', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const loader = vi.fn(async () => {
      throw new Error('chunk missing');
    });
    setOverlayLoaderForTests('es', loader);
    await setCatalogueLanguage('es');
    await setCatalogueLanguage('es-ES');
    expect(loader).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe('[activites] translations not loaded, staying in French:');
    expect(translateActivite(base)).toBe(base);

    const german = vi.fn(async () => [{ default: {} }, { default: {} }] as never);
    setOverlayLoaderForTests('de', german);
    await setCatalogueLanguage('de');
    await setCatalogueLanguage('fr');
    await setCatalogueLanguage('fr');
    expect(german).toHaveBeenCalledTimes(1);
  });
});
