import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { closeJournal, openJournal } from '../test/journal';
import { hexToRgba, type MaterielInput } from './materiel';
import { createMateriel, deleteMateriel, listMateriel, updateMateriel } from './materielRepo';
import { loadCategoriesTree } from './categoriesRepo';
import { useCategoriesMaterielStore, useThemesMaterielStore } from './stores';
import {
  countMaterielForTheme,
  createThemeMateriel,
  deleteThemeMateriel,
  listThemesMateriel,
  slugifyThemeLabel,
  updateThemeMateriel,
} from './themesRepo';

let host: TestHost;

beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

const ISO_MS = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

const input = (overrides: Partial<MaterielInput> = {}): MaterielInput => ({
  nom: 'Cubes en bois',
  photo_path: null,
  themes: ['motricite_fine'],
  age_min_mois: 12,
  lieu: 'interieur',
  notes: null,
  ...overrides,
});

async function rawRow(id: number) {
  const [row] = await (await getDb()).select<Record<string, unknown>>('SELECT * FROM materiel WHERE id = $1', [id]);
  return row;
}

describe('material items', () => {
  beforeEach(async () => {
    await (await getDb()).execute('DELETE FROM materiel');
  });

  it('stores trimmed texts and JSON lists, never writes est_disponible, and reads back', async () => {
    const id = await createMateriel(input({ nom: '  Cubes en bois ', notes: '   ', themes: ['langage', 'musical'] }));
    expect(await rawRow(id)).toMatchObject({
      nom: 'Cubes en bois',
      notes: null,
      themes_json: '["langage","musical"]',
      categories_json: '[]',
      est_disponible: 1,
      date_modification: null,
    });
    expect((await rawRow(id)).date_creation).toMatch(ISO_MS);

    // A value brought by a sync stays: the update does not write the column.
    await (await getDb()).execute('UPDATE materiel SET est_disponible = 0 WHERE id = $1', [id]);
    await updateMateriel(id, input({ nom: ' Pâte à sel ', notes: ' à garder au frais ', categories: ['peinture'], lieu: null }));
    const row = await rawRow(id);
    expect(row).toMatchObject({
      nom: 'Pâte à sel',
      notes: 'à garder au frais',
      categories_json: '["peinture"]',
      lieu: null,
      est_disponible: 0,
    });
    expect(row.date_modification).toMatch(ISO_MS);

    const [materiel] = await listMateriel();
    expect(materiel).toMatchObject({
      id,
      nom: 'Pâte à sel',
      themes: ['motricite_fine'],
      categories: ['peinture'],
      est_disponible: false,
      lieu: null,
    });
  });

  it('lists newest first and reads unreadable lists as empty', async () => {
    const db = await getDb();
    const insert = (nom: string, at: string, themes: string | null) =>
      db.execute(
        'INSERT INTO materiel (nom, themes_json, categories_json, date_creation) VALUES ($1, $2, $3, $4)',
        [nom, themes, themes, at],
      );
    await insert('ancien', '2025-01-01T00:00:00.000Z', '{"a":1}');
    await insert('récent', '2026-01-01T00:00:00.000Z', 'pas du json');
    await insert('milieu', '2025-06-01T00:00:00.000Z', null);
    const list = await listMateriel();
    expect(list.map((m) => m.nom)).toEqual(['récent', 'milieu', 'ancien']);
    for (const m of list) expect([m.themes, m.categories]).toEqual([[], []]);
  });

  it('deletes the row', async () => {
    const id = await createMateriel(input());
    await deleteMateriel(id);
    expect(await listMateriel()).toEqual([]);
  });
});

describe('the write journal of material items', () => {
  const DEVICE = 'eeeeeeee-0000-4000-8000-000000000000';

  beforeEach(async () => {
    await (await getDb()).execute('DELETE FROM materiel');
    await openJournal(DEVICE);
  });
  afterEach(closeJournal);

  async function operations() {
    const rows = await (await getDb()).select<{ table_name: string; op: string; payload_json: string; row_updated_at: string }>(
      'SELECT table_name, op, payload_json, row_updated_at FROM sync_operations ORDER BY id',
    );
    return rows.map((r) => ({ table: r.table_name, op: r.op, payload: JSON.parse(r.payload_json), at: r.row_updated_at }));
  }

  it('journals each material write with the input as passed; themes are never journaled', async () => {
    const typed = input({ nom: ' Cubes ', notes: '  ' });
    const id = await createMateriel(typed);
    await updateMateriel(id, input({ nom: ' Blocs ' }));
    await deleteMateriel(id);
    const theme = await createThemeMateriel({ label: 'Jeux de cartes', color: '#EF4444', emoji: '🃏' });
    await updateThemeMateriel(theme.id, { label: 'Cartes', color: '#EF4444', emoji: '' });
    await deleteThemeMateriel(theme.id);

    const [created, updated, deleted, ...rest] = await operations();
    expect(rest).toEqual([]);
    expect([created.table, updated.table, deleted.table]).toEqual(['materiel', 'materiel', 'materiel']);
    expect(created.op).toBe('insert');
    expect(created.payload).toEqual({ ...typed, id, date_creation: created.at });
    expect(created.at).toMatch(ISO_MS);
    expect(updated.op).toBe('update');
    expect(updated.payload).toEqual({ id, ...input({ nom: ' Blocs ' }) });
    expect(updated.payload).not.toHaveProperty('date_modification');
    expect(deleted.op).toBe('delete');
    expect(deleted.payload).toEqual({ id });
  });
});

describe('material themes', () => {
  beforeEach(async () => {
    const db = await getDb();
    await db.execute('DELETE FROM themes_materiel WHERE est_personnel = 1');
    await db.execute('DELETE FROM materiel');
  });

  it('makes ids from labels, unique against existing themes', async () => {
    const cases: Array<[string, string, string]> = [
      // label, id, stored label
      ["  Jeux d'eau  ", 'jeux_d_eau', "Jeux d'eau"],
      ['Éveil musical !', 'eveil_musical', 'Éveil musical !'],
      ['Bœuf & co', 'b_uf_co', 'Bœuf & co'],
      ['🎈🎈', 'theme', '🎈🎈'],
      ['!!!', 'theme_2', '!!!'],
      ['Nature', 'nature_2', 'Nature'],
    ];
    for (const [label, id, stored] of cases) {
      const theme = await createThemeMateriel({ label, color: '#7BAE7F', emoji: '  ' });
      expect(theme).toEqual({ id, label: stored, color: '#7BAE7F', emoji: '📦', ordre: theme.ordre, estPersonnel: true });
    }
    const ordres = (await listThemesMateriel()).filter((t) => t.estPersonnel).map((t) => t.ordre);
    expect(ordres).toEqual([10, 11, 12, 13, 14, 15]);
    expect(slugifyThemeLabel('  __Déjà__ vu__ ')).toBe('deja_vu');
  });

  it('keeps the id when the label changes and stores 📦 for a blank emoji', async () => {
    const theme = await createThemeMateriel({ label: 'Jeux de cartes', color: '#EF4444', emoji: '🃏' });
    await updateThemeMateriel(theme.id, { label: '  Cartes ', color: '#0EA5E9', emoji: '   ' });
    await updateThemeMateriel('langage', { label: 'Parler', color: '#2E5C8A', emoji: '💬' });
    const themes = await listThemesMateriel();
    expect(themes.find((t) => t.id === theme.id)).toMatchObject({ label: 'Cartes', color: '#0EA5E9', emoji: '📦' });
    expect(themes.find((t) => t.id === 'langage')).toMatchObject({ label: 'Parler', estPersonnel: false });
    await updateThemeMateriel('langage', { label: 'langage', color: '#2E5C8A', emoji: '💬' });
  });

  it('counts the items that hold a theme, skipping unreadable rows, also after the theme is gone', async () => {
    const db = await getDb();
    const theme = await createThemeMateriel({ label: 'Eau', color: '#0EA5E9', emoji: '💧' });
    await createMateriel(input({ themes: [theme.id, 'langage'] }));
    await createMateriel(input({ themes: ['langage', theme.id] }));
    await createMateriel(input({ themes: [`${theme.id}_2`] }));
    for (const json of ['pas du json', `{"themes":["${theme.id}"]}`, `"${theme.id}"`]) {
      await db.execute(
        "INSERT INTO materiel (nom, themes_json, date_creation) VALUES ('x', $1, '2026-01-01T00:00:00.000Z')",
        [json],
      );
    }
    await db.execute("INSERT INTO materiel (nom, date_creation) VALUES ('y', '2026-01-01T00:00:00.000Z')");
    expect(await countMaterielForTheme(theme.id)).toBe(2);
    await deleteThemeMateriel(theme.id);
    expect(await countMaterielForTheme(theme.id)).toBe(2);
    expect((await listMateriel()).filter((m) => m.themes.includes(theme.id))).toHaveLength(2);
  });

  it('the store lists by ordre then label and finds by id', async () => {
    await createThemeMateriel({ label: 'Zèbre', color: '#64748B', emoji: '🦓' });
    await useThemesMaterielStore.getState().refresh();
    const { themes, loaded, getById } = useThemesMaterielStore.getState();
    expect(loaded).toBe(true);
    expect(themes.map((t) => t.ordre)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
    expect(getById('zebre')?.label).toBe('Zèbre');
    expect([getById(''), getById('absent')]).toEqual([undefined, undefined]);
  });
});

describe('the category tree', () => {
  afterEach(async () => {
    await (await getDb()).execute("DELETE FROM categories_materiel WHERE id LIKE 'test_%'");
  });

  it('holds the ten families and their 71 categories, in order', async () => {
    const tree = await loadCategoriesTree();
    expect(tree).toHaveLength(10);
    expect(tree.flatMap((n) => n.categories)).toHaveLength(71);
    expect(tree[0].famille).toMatchObject({ id: 'fam_motricite_globale', parentId: null, estFamille: true });
    for (const node of tree) {
      const ordres = node.categories.map((c) => c.ordre);
      expect(ordres).toEqual([...ordres].sort((a, b) => a - b));
      for (const c of node.categories) expect(c.parentId).toBe(node.famille.id);
    }
  });

  it('drops rows without a family and rows filed under a category', async () => {
    const db = await getDb();
    const [first] = await loadCategoriesTree();
    const someCategory = first.categories[0].id;
    const rows: Array<[string, string | null]> = [
      ['test_orphan', null],
      ['test_under_category', someCategory],
    ];
    for (const [id, parent] of rows) {
      await db.execute(
        "INSERT INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, date_creation) VALUES ($1, $2, 0, $1, '•', 1, 'x')",
        [id, parent],
      );
    }
    const tree = await loadCategoriesTree();
    expect(tree.flatMap((n) => n.categories)).toHaveLength(71);
    expect(tree.flatMap((n) => n.categories).some((c) => c.id.startsWith('test_'))).toBe(false);
  });

  it('the store finds categories and families, and the family of a category only', async () => {
    await useCategoriesMaterielStore.getState().refresh();
    const { tree, flat, getById, getFamilleOf } = useCategoriesMaterielStore.getState();
    const famille = tree[1].famille;
    const categorie = tree[1].categories[0];
    expect(flat).toHaveLength(71);
    expect(flat[0]).toEqual(tree[0].categories[0]);
    expect(getById(famille.id)).toEqual(famille);
    expect(getById(categorie.id)).toEqual(categorie);
    expect(getFamilleOf(categorie.id)).toEqual(famille);
    expect([getFamilleOf(famille.id), getById(''), getFamilleOf('')]).toEqual([undefined, undefined, undefined]);
  });
});

describe('hexToRgba', () => {
  it.each([
    ['#7BAE7F', 0.18, 'rgba(123, 174, 127, 0.18)'],
    ['7BAE7F', 1, 'rgba(123, 174, 127, 1)'],
    ['#000000', 0, 'rgba(0, 0, 0, 0)'],
    ['#FFF', 0.5, '#FFF'],
    ['rebeccapurple', 0.5, 'rebeccapurple'],
  ])('%s at %s', (color, alpha, expected) => {
    expect(hexToRgba(color, alpha)).toBe(expected);
  });
});
