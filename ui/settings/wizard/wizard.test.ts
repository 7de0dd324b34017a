import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { getEnfant } from '../../children';
import { closeDb, deleteSettings, getDb, setSettings } from '../../db';
import { _resetPairingActiveCache } from '../../sync/testing';
import { closeJournal, openJournal } from '../../test/journal';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { ageEnfantTexte } from './ageEnfant';
import { loadJoursTravail, saveJoursTravail } from '../../profile';
import {
  addEnfantRapide,
  deleteEnfantRapide,
  listEnfantsRapides,
  loadHorairesAccueil,
  loadPrenomAm,
  loadThemesPreferes,
  saveHorairesAccueil,
  savePrenomAm,
  saveThemesPreferes,
  THEMES_PEDAGOGIQUES,
  updateEnfantRapide,
} from './wizardRepo';
import { loadWizardState, markWizardCompleted, parseWizardStep, saveWizardStep } from './wizardState';

const BOTH = { matin: true, aprem: true };

describe('parseWizardStep', () => {
  it.each<[string | null, number]>([
    [null, 1],
    ['', 1],
    ['abc', 1],
    ['0', 1],
    ['9', 1],
    ['-3', 1],
    ['4', 4],
    ['7', 7],
    ['5 (saved)', 5],
  ])('%j gives step %i', (stored, step) => {
    expect(parseWizardStep(stored)).toBe(step);
  });
});

describe('ageEnfantTexte', () => {
  const t = (key: string, options?: Record<string, unknown>) => `${key} ${JSON.stringify(options ?? {})}`;
  const day = (text: string) => {
    const [y, m, d] = text.split('-').map(Number);
    return new Date(y, m - 1, d);
  };
  it.each<[string | null, string, string]>([
    [null, '2025-12-19', 'wizard.enfants.ageUnknown {}'],
    ['20/03/2024', '2025-12-19', 'wizard.enfants.ageUnknown {}'],
    ['2024-02-30', '2025-12-19', 'wizard.enfants.ageUnknown {}'],
    ['2024-03-20', '2025-12-19', 'wizard.enfants.ageMonths {"count":20}'],
    ['2024-03-20', '2026-03-19', 'wizard.enfants.ageMonths {"count":23}'],
    ['2024-03-20', '2026-03-20', 'wizard.enfants.ageYears {"count":2}'],
    ['2024-03-20', '2026-05-19', 'wizard.enfants.ageYearsMonths {"years":2,"months":1,"count":1}'],
    ['2026-01-10', '2025-12-19', 'wizard.enfants.ageMonths {"count":0}'],
  ])('born %s, on %s: %s', (naissance, today, text) => {
    expect(ageEnfantTexte(naissance, day(today), t)).toBe(text);
  });
});

describe('wizard storage', () => {
  let host: TestHost;

  beforeAll(async () => {
    host = await startTestHost();
  });
  afterAll(async () => {
    await closeDb();
    await host.stop();
  });
  beforeEach(async () => {
    const db = await getDb();
    for (const table of ['profil_am', 'horaires', 'preferences_themes', 'comptes_rendus_jour', 'ratings', 'enfants']) await db.execute(`DELETE FROM ${table}`);
    await deleteSettings('wizard_completed');
    await deleteSettings('wizard_current_step');
  });

  async function select<T = Record<string, unknown>>(query: string, values: unknown[] = []): Promise<T[]> {
    const db = await getDb();
    return db.select<T>(query, values);
  }

  it('reads the state: completed only for exactly "true", the step saved or 1', async () => {
    expect(await loadWizardState()).toEqual({ completed: false, currentStep: 1 });
    await saveWizardStep(4);
    await setSettings('wizard_completed', 'TRUE');
    expect(await loadWizardState()).toEqual({ completed: false, currentStep: 4 });
    await markWizardCompleted();
    expect(await loadWizardState()).toEqual({ completed: true, currentStep: 4 });
    expect(await select('SELECT key, value FROM settings WHERE key LIKE $1 ORDER BY key', ['wizard_%'])).toEqual([
      { key: 'wizard_completed', value: 'true' },
      { key: 'wizard_current_step', value: '4' },
    ]);
  });

  it('stores the first name trimmed and leaves the rest of the profile alone', async () => {
    expect(await loadPrenomAm()).toBe('');
    await saveHorairesAccueil('08:00', '18:00');
    await savePrenomAm('  Sophie ');
    expect(await loadPrenomAm()).toBe('Sophie');
    expect(await loadHorairesAccueil()).toEqual({ heureAccueil: '08:00', heureDernierDepart: '18:00' });
  });

  it('stores the hours and replaces the template day with eight slots from them', async () => {
    expect(await loadHorairesAccueil()).toEqual({ heureAccueil: '07:30', heureDernierDepart: '18:30' });
    await savePrenomAm('Sophie');
    const db = await getDb();
    await db.execute("INSERT INTO horaires (plage_nom, heure_debut, heure_fin, type) VALUES ('ancienne', '06:00', '07:00', 'accueil')");
    await saveHorairesAccueil('08:15', '17:45');
    const plages = await select<{ plage_nom: string; type: string; heure_debut: string; heure_fin: string }>(
      'SELECT plage_nom, type, heure_debut, heure_fin FROM horaires ORDER BY id',
    );
    expect(plages.map((p) => [p.plage_nom, p.type, p.heure_debut, p.heure_fin])).toEqual([
      ['accueil échelonné', 'accueil', '08:15', '09:00'],
      ['activité matin', 'activite_dirigee', '09:30', '10:30'],
      ['sortie / promenade', 'activite_exterieure', '10:30', '11:30'],
      ['repas du midi', 'repas', '11:45', '12:30'],
      ['sieste', 'sieste', '12:45', '14:45'],
      ['goûter', 'repas', '15:30', '16:00'],
      ['activité après-midi', 'activite_dirigee', '16:00', '17:00'],
      ['jeu libre / départ', 'depart', '17:00', '17:45'],
    ]);
    expect(await loadHorairesAccueil()).toEqual({ heureAccueil: '08:15', heureDernierDepart: '17:45' });
    expect(await loadPrenomAm()).toBe('Sophie');
  });

  it('keeps the working days that have a half set, as compact JSON in weekday order', async () => {
    await saveJoursTravail({
      samedi: { matin: false, aprem: false },
      mercredi: { matin: true, aprem: false },
      lundi: BOTH,
    });
    expect(await select('SELECT jours_travail FROM profil_am')).toEqual([
      { jours_travail: '{"lundi":{"matin":true,"aprem":true},"mercredi":{"matin":true,"aprem":false}}' },
    ]);
    expect(await loadJoursTravail()).toEqual({ lundi: BOTH, mercredi: { matin: true, aprem: false } });
  });

  it('stores one row per theme and reads back the chosen ones', async () => {
    expect(await loadThemesPreferes()).toEqual(THEMES_PEDAGOGIQUES.map((t) => t.id));
    expect(THEMES_PEDAGOGIQUES.map((t) => t.id)).toContain('eveil_nature');
    await saveThemesPreferes(THEMES_PEDAGOGIQUES.map((t) => t.id).filter((id) => id !== 'eveil_nature'));
    const rows = await select<{ theme_id: string; actif: number }>('SELECT theme_id, actif FROM preferences_themes ORDER BY rowid');
    expect(rows).toHaveLength(9);
    expect(rows.filter((r) => r.actif === 0)).toEqual([{ theme_id: 'eveil_nature', actif: 0 }]);
    expect(await loadThemesPreferes()).toHaveLength(8);
    await saveThemesPreferes([]);
    expect(await loadThemesPreferes()).toEqual([]);
  });

  it('adds and corrects children with their first name trimmed, archived ones listed too', async () => {
    await addEnfantRapide('  Léo ', '2024-03-20');
    await addEnfantRapide('Jade', null);
    const db = await getDb();
    await db.execute("UPDATE enfants SET est_archive = 1 WHERE prenom = 'Jade'");
    const [leo, jade] = await listEnfantsRapides();
    expect([leo, jade]).toEqual([
      { id: leo.id, prenom: 'Léo', date_naissance: '2024-03-20' },
      { id: jade.id, prenom: 'Jade', date_naissance: null },
    ]);
    await updateEnfantRapide(leo.id, ' Léon ', null);
    expect((await listEnfantsRapides())[0]).toEqual({ id: leo.id, prenom: 'Léon', date_naissance: null });
    const [created] = await select<{ date_creation: string }>('SELECT date_creation FROM enfants WHERE id = $1', [leo.id]);
    expect(created.date_creation).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('makes its children expected on her working days, both halves, as she stored them when adding', async () => {
    const wholeDay = (...jours: string[]) => Object.fromEntries(jours.map((j) => [j, BOTH]));
    // Nothing stored yet: the usual week.
    await addEnfantRapide('Léo', '2025-06-01');
    await saveJoursTravail({ mardi: { matin: true, aprem: false }, jeudi: BOTH, samedi: { matin: false, aprem: true } });
    await addEnfantRapide('Jade', '2024-01-15');
    const [leo, jade] = await Promise.all((await listEnfantsRapides()).map((e) => getEnfant(e.id)));
    expect([leo?.jours_presence, leo?.demi_journees]).toEqual([
      ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'],
      wholeDay('lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'),
    ]);
    expect([jade?.jours_presence, jade?.demi_journees]).toEqual([['mardi', 'jeudi', 'samedi'], wholeDay('mardi', 'jeudi', 'samedi')]);
  });

  // After a reset on a computer already paired, the wizard is the first writer of her children:
  // they reach the companion as any later edit would.
  it('journals her first name and her children on a computer that syncs', async () => {
    await openJournal('dddddddd-0000-4000-8000-000000000000');
    try {
      await savePrenomAm('Sophie');
      await addEnfantRapide('Léo', '2024-02-03');
      const [leo] = await listEnfantsRapides();
      await updateEnfantRapide(leo.id, 'Léon', '2024-02-03');
    } finally {
      await closeJournal();
    }
    const ops = await select<{ table_name: string; op: string; payload_json: string }>(
      'SELECT table_name, op, payload_json FROM sync_operations ORDER BY id',
    );
    expect(ops.map((o) => [o.table_name, o.op])).toEqual([
      ['profil_am', 'update'],
      ['enfants', 'insert'],
      ['enfants', 'update'],
    ]);
    expect(JSON.parse(ops[0].payload_json)).toMatchObject({ prenom: 'Sophie' });
    expect(JSON.parse(ops[1].payload_json)).toMatchObject({ prenom: 'Léo', date_naissance: '2024-02-03' });
    expect(JSON.parse(ops[2].payload_json)).toMatchObject({ prenom: 'Léon' });
  });

  it('deletes a child with its history and photo file, and journals the deletion', async () => {
    await addEnfantRapide('Léo', null);
    await addEnfantRapide('Emma', null);
    const [leo, emma] = await listEnfantsRapides();
    const photo = 'photos/0b7f9e2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b.jpg';
    mkdirSync(join(host.dataDir, 'photos'), { recursive: true });
    writeFileSync(join(host.dataDir, photo), Buffer.from([0xff, 0xd8, 0xff, 0xe0]));
    const db = await getDb();
    await db.execute('UPDATE enfants SET photo_path = $1 WHERE id = $2', [photo, leo.id]);
    for (const id of [leo.id, emma.id]) {
      await db.execute(
        "INSERT INTO comptes_rendus_jour (enfant_id, date, created_at, updated_at) VALUES ($1, '2026-01-05', 'x', 'x')",
        [id],
      );
      await db.execute(
        "INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value) VALUES ($1, '2026-01-05', 1, 'ACT001', 'OK')",
        [id],
      );
    }
    await setSettings('sync.device_uuid', 'dddddddd-0000-4000-8000-000000000000');
    await db.execute(
      `INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at)
       VALUES ('dropbox', 'enc', 'dddddddd-0000-4000-8000-000000000000', 'x', 'x')`,
    );
    _resetPairingActiveCache();
    try {
      await deleteEnfantRapide(leo.id);
    } finally {
      await db.execute('DELETE FROM cloud_credentials');
      _resetPairingActiveCache();
    }

    expect(await listEnfantsRapides()).toEqual([emma]);
    const history = 'SELECT enfant_id FROM comptes_rendus_jour UNION ALL SELECT enfant_id FROM ratings';
    expect(await select(history)).toEqual([{ enfant_id: emma.id }, { enfant_id: emma.id }]);
    expect(existsSync(join(host.dataDir, photo))).toBe(false);
    expect(await select("SELECT table_name, op FROM sync_operations WHERE op = 'delete'")).toEqual([
      { table_name: 'enfants', op: 'delete' },
    ]);
  });
});
