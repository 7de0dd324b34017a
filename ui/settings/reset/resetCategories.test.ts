// Erasing by category, against the real host, over one fixture holding a little of everything.
import { existsSync, mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../../db';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { resetCategories, type ResetCategoryId } from './resetCategories';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
  await getDb();
});
afterAll(async () => {
  await host.stop();
});

const CHILD_PHOTO = 'photos/11111111-1111-4111-8111-111111111111.jpg';
const MOMENT_PHOTO = 'photos/22222222-2222-4222-8222-222222222222.jpg';
const MATERIAL_PHOTO = 'photos/33333333-3333-4333-8333-333333333333.jpg';
const GONE_PHOTO = 'photos/44444444-4444-4444-8444-444444444444.jpg';
const UNRELATED_PHOTO = 'photos/55555555-5555-4555-8555-555555555555.jpg';

const COUNTED = [
  'planning',
  'evaluations',
  "activites WHERE est_personnel = 1",
  "activites WHERE est_personnel = 0",
  'materiel',
  'activite_materiel_mapping',
  'enfants',
  'photos_moment',
  'comptes_rendus_jour',
  'profil_am',
  'horaires',
  "settings WHERE key IN ('wizard_completed', 'wizard_current_step')",
  "settings WHERE key = 'email.host'",
  'sync_operations',
];

async function fixture() {
  const db = await getDb();
  await db.execute('DROP TRIGGER IF EXISTS temp.refuse_erasing');
  for (const table of ['planning', 'evaluations', 'activite_materiel_mapping', 'materiel', 'photos_moment',
    'comptes_rendus_jour', 'enfants', 'profil_am', 'horaires', 'activites', 'settings', 'sync_operations'])
    await db.execute(`DELETE FROM ${table}`);
  const now = '2026-03-05T09:00:00.000Z';
  await db.execute(
    `INSERT INTO activites (id, titre, theme_principal, age_min_mois, age_max_mois, duree_min_min, duree_max_min, lieu, est_personnel, date_creation)
     VALUES ('ACT001', 'catalogue', 'motricite', 0, 36, 10, 20, 'interieur', 0, $1),
            ('PERSO1', 'mine', 'motricite', 0, 36, 10, 20, 'interieur', 1, $1)`,
    [now],
  );
  await db.execute("INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES ('2026-03-05', 1, '[]', $1)", [now]);
  await db.execute("INSERT INTO evaluations (activite_id, date, evaluation, date_evaluation) VALUES ('ACT001', '2026-03-05', 'super', $1)", [now]);
  await db.execute('INSERT INTO materiel (id, nom, photo_path, date_creation) VALUES (1, $1, $2, $3)', ['ballon', MATERIAL_PHOTO, now]);
  await db.execute("INSERT INTO activite_materiel_mapping (activite_id, materiel_id) VALUES ('ACT001', 1)");
  await db.execute(
    `INSERT INTO enfants (id, prenom, photo_path, date_creation) VALUES
       (1, 'Léa', $1, $4), (2, 'Noé', 'data:image/jpeg;base64,/9j/', $4), (3, 'Zoé', $2, $4), (4, 'Lou', $3, $4)`,
    [CHILD_PHOTO, GONE_PHOTO, '', now],
  );
  await db.execute("INSERT INTO photos_moment (enfant_id, date, photo_path, created_at) VALUES (1, '2026-03-05', $1, $2)", [MOMENT_PHOTO, now]);
  await db.execute("INSERT INTO comptes_rendus_jour (enfant_id, date, created_at, updated_at) VALUES (1, '2026-03-05', $1, $1)", [now]);
  await db.execute("INSERT INTO profil_am (id, prenom) VALUES (1, 'Anne')");
  await db.execute("INSERT INTO horaires (plage_nom, heure_debut, heure_fin, type) VALUES ('accueil', '08:00', '09:00', 'accueil')");
  await db.execute("INSERT INTO settings (key, value) VALUES ('wizard_completed', '1'), ('wizard_current_step', '7'), ('email.host', 'smtp.example.org')");
  const photos = join(host.dataDir, 'photos');
  rmSync(photos, { recursive: true, force: true });
  mkdirSync(photos, { recursive: true });
  for (const p of [CHILD_PHOTO, MOMENT_PHOTO, MATERIAL_PHOTO, UNRELATED_PHOTO]) writeFileSync(join(host.dataDir, p), 'jpeg');
}

async function counts(): Promise<number[]> {
  const db = await getDb();
  const out: number[] = [];
  for (const what of COUNTED) out.push(((await db.select<{ n: number }>(`SELECT count(*) AS n FROM ${what}`))[0]).n);
  return out;
}
const photoFiles = () => readdirSync(join(host.dataDir, 'photos')).map((n) => `photos/${n}`).sort();

//                  plan eval perso cat mat map enf mom crj prof hor wiz mail ops
const FULL = [1, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 2, 1, 0];
const ALL_PHOTOS = [CHILD_PHOTO, MOMENT_PHOTO, MATERIAL_PHOTO, UNRELATED_PHOTO].sort();

beforeEach(fixture);

describe('resetCategories', () => {
  const cases: Array<[ResetCategoryId[], number[], string[]]> = [
    [['planning'], [0, 0, 0, 1, 1, 1, 4, 1, 1, 1, 1, 2, 1, 0], ALL_PHOTOS],
    [['materiel'], [1, 1, 1, 1, 0, 0, 4, 1, 1, 1, 1, 2, 1, 0], [CHILD_PHOTO, MOMENT_PHOTO, UNRELATED_PHOTO].sort()],
    [['enfants'], [1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 2, 1, 0], [MATERIAL_PHOTO, UNRELATED_PHOTO].sort()],
    [['profil'], [1, 1, 1, 1, 1, 1, 4, 1, 1, 0, 0, 0, 1, 0], ALL_PHOTOS],
    [['profil', 'enfants', 'materiel', 'planning'], [0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0], [UNRELATED_PHOTO]],
  ];
  it.each(cases)('erasing %j leaves the rest', async (ids, expected, files) => {
    expect(await counts()).toEqual(FULL);
    await resetCategories(ids);
    expect(await counts()).toEqual(expected);
    expect(photoFiles()).toEqual(files);
  });

  it('leaves a category whole when one of its statements fails; the categories before it stay erased', async () => {
    const db = await getDb();
    await db.execute("CREATE TEMP TRIGGER refuse_erasing BEFORE DELETE ON enfants BEGIN SELECT RAISE(ABORT, 'refused'); END");
    await expect(resetCategories(['enfants', 'planning'])).rejects.toThrow(/refused/);
    expect(await counts()).toEqual([0, 0, 0, 1, 1, 1, 4, 1, 1, 1, 1, 2, 1, 0]);
    expect(photoFiles()).toEqual(ALL_PHOTOS);
    await db.execute('DROP TRIGGER temp.refuse_erasing');
  });

  it('goes on when a photo file is already gone, and touches no file for a data URL', async () => {
    expect(existsSync(join(host.dataDir, GONE_PHOTO))).toBe(false);
    const warn = vi.spyOn(console, 'warn');
    await resetCategories(['enfants']);
    expect(warn).not.toHaveBeenCalled();
    warn.mockRestore();
  });
});
