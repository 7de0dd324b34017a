import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { changeLanguage } from '../app/i18n';
import { getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { ensureDefaultProfil, heuresProfilAm } from './profilParDefaut';
import {
  createPlage,
  createProfilJournee,
  createProfilJourneeWithPlages,
  getDefaultProfilId,
  listPlages,
  listProfilsJournee,
} from './profilsJournee';
import { REGLES_PAR_DEFAUT, loadPlanningPreferences, loadReglesPlanning, saveReglesPlanning } from './reglesPlanning';
import { createRituel, listRituels } from './rituels';

let host: TestHost;

beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

async function sql(query: string, values: unknown[] = []) {
  return (await getDb()).execute(query, values);
}
async function rows(query: string, values: unknown[] = []) {
  return (await getDb()).select<Record<string, unknown>>(query, values);
}

beforeEach(async () => {
  changeLanguage('fr');
  await sql('DROP TRIGGER IF EXISTS refuse_plage');
  await sql('DELETE FROM profils_journee');
  await sql('DELETE FROM plages');
  await sql('DELETE FROM profil_am');
});

const slotsOf = async (profilId: number) =>
  (await listPlages(profilId)).map((p) => [p.nom, p.type, p.heure_debut, p.heure_fin, p.est_protegee]);

describe('the default day', () => {
  it.each([
    ['stored hours', "('08:15', '17:45')", '08:15', '17:45'],
    ['no profile row', null, '07:30', '18:30'],
    ['blank and NULL hours', "('  ', NULL)", '07:30', '18:30'],
    ['hours that are not HH:MM', "('9h', '18h30')", '07:30', '18:30'],
  ])('with %s, builds "semaine standard" with its eight slots', async (_case, stored, accueil, depart) => {
    if (stored) await sql(`INSERT INTO profil_am (id, heure_accueil, heure_dernier_depart) VALUES (1, ${stored.slice(1, -1)})`);
    expect(await heuresProfilAm()).toEqual({ accueil, depart });

    await ensureDefaultProfil();
    const [profil, ...others] = await listProfilsJournee();
    expect(others).toEqual([]);
    expect(profil).toMatchObject({ nom: 'semaine standard', is_default: true });
    expect(await slotsOf(profil.id)).toEqual([
      ['accueil échelonné', 'accueil', accueil, '09:00', false],
      ['activité du matin', 'activite_dirigee', '09:30', '10:30', false],
      ['sortie / jeu libre extérieur', 'activite_exterieure', '10:30', '11:30', false],
      ['repas', 'repas', '11:45', '12:30', true],
      ['sieste', 'sieste', '12:45', '14:45', true],
      ['goûter', 'repas', '15:30', '15:50', true],
      ["activité de l'après-midi", 'activite_dirigee', '16:00', '16:30', false],
      ['jeu libre puis départs échelonnés', 'depart', '16:30', depart, false],
    ]);
    expect(await rows('SELECT contenu FROM plages WHERE contenu IS NOT NULL')).toEqual([]);
  });

  it.each([
    ['en', 'standard week', ['staggered arrivals', 'lunch', 'nap', 'afternoon snack']],
    ['es', 'semana estándar', ['llegadas escalonadas', 'comida', 'siesta', 'merienda']],
    ['de', 'Standardwoche', ['Gleitende Bringzeit', 'Mittagessen', 'Mittagsschlaf', 'Nachmittagsimbiss']],
  ])('is named in the interface language of the moment it is built (%s), then kept as stored', async (lang, nom, some) => {
    changeLanguage(lang);
    await ensureDefaultProfil();
    const [profil] = await listProfilsJournee();
    const noms = (await listPlages(profil.id)).map((p) => p.nom);
    expect(profil.nom).toBe(nom);
    expect(noms).toEqual(expect.arrayContaining(some));
    expect(new Set(noms).size).toBe(8);

    // Another language later neither renames what is stored nor builds a second day.
    changeLanguage('fr');
    await ensureDefaultProfil();
    expect(await listProfilsJournee()).toEqual([profil]);
    expect((await listPlages(profil.id)).map((p) => p.nom)).toEqual(noms);
  });

  it('is built once: a second call, or a call when any profile exists, adds nothing', async () => {
    await ensureDefaultProfil();
    const before = await rows('SELECT * FROM plages ORDER BY id');
    await Promise.all([ensureDefaultProfil(), ensureDefaultProfil()]);
    expect(await listProfilsJournee()).toHaveLength(1);
    expect(await rows('SELECT * FROM plages ORDER BY id')).toEqual(before);

    await sql('DELETE FROM profils_journee');
    await createProfilJournee('mercredi');
    await ensureDefaultProfil();
    expect((await listProfilsJournee()).map((p) => p.nom)).toEqual(['mercredi']);
  });

  it('leaves no profile when a slot cannot be written, and is built in full by the next call', async () => {
    await sql(`CREATE TRIGGER refuse_plage BEFORE INSERT ON plages
               WHEN (SELECT COUNT(*) FROM plages) >= 4 BEGIN SELECT RAISE(ABORT, 'disk full'); END`);
    await expect(ensureDefaultProfil()).rejects.toThrow(/disk full/);
    expect(await listProfilsJournee()).toEqual([]);
    expect(await rows('SELECT id FROM plages')).toEqual([]);

    await sql('DROP TRIGGER refuse_plage');
    await ensureDefaultProfil();
    const [profil] = await listProfilsJournee();
    expect(await listPlages(profil.id)).toHaveLength(8);
  });
});

describe('profiles and slots', () => {
  it('names the default profile: the one marked, else the lowest id, else none', async () => {
    expect(await getDefaultProfilId()).toBeNull();
    await sql('INSERT INTO profils_journee (id, nom, is_default) VALUES (7, $1, 0), (4, $2, 0)', ['b', 'a']);
    expect(await getDefaultProfilId()).toBe(4);
    await sql('INSERT INTO profils_journee (id, nom, is_default) VALUES (9, $1, 1), (12, $2, 1)', ['c', 'd']);
    expect(await getDefaultProfilId()).toBe(9);
    // A flag other than 1 is not a mark.
    await sql('UPDATE profils_journee SET is_default = 2 WHERE id = 4');
    expect((await listProfilsJournee()).map((p) => p.is_default)).toEqual([false, false, true, true]);
  });

  it('stores trimmed texts, blank content as NULL, and lists by start time then id', async () => {
    const profil = await createProfilJournee('  mercredi  ');
    const base = { profil_id: profil, type: 'rituel', est_protegee: false };
    const later = await createPlage({ ...base, nom: ' comptine ', heure_debut: '10:00', heure_fin: '10:10', contenu: '   ' });
    const first = await createPlage({ ...base, nom: 'a', heure_debut: '09:00', heure_fin: '09:30', contenu: ' Une souris verte ' });
    const second = await createPlage({ ...base, nom: 'b', heure_debut: '09:00', heure_fin: '09:20', est_protegee: true });
    expect((await listProfilsJournee())[0].nom).toBe('mercredi');
    expect((await listPlages(profil)).map((p) => [p.id, p.nom, p.contenu, p.est_protegee])).toEqual([
      [first, 'a', 'Une souris verte', false],
      [second, 'b', null, true],
      [later, 'comptine', null, false],
    ]);
  });

  it('creates a profile as a copy of another in one transaction', async () => {
    await ensureDefaultProfil();
    const source = (await getDefaultProfilId())!;
    const copy = await createProfilJourneeWithPlages(' mercredi ', source);
    expect(await listProfilsJournee()).toEqual([
      { id: source, nom: 'semaine standard', is_default: true },
      { id: copy, nom: 'mercredi', is_default: false },
    ]);
    expect(await slotsOf(copy)).toEqual(await slotsOf(source));

    // A copy that fails half-way leaves no new profile behind.
    await sql(`CREATE TRIGGER refuse_plage BEFORE INSERT ON plages
               WHEN NEW.nom = 'repas' AND NEW.profil_id > ${copy} BEGIN SELECT RAISE(ABORT, 'refused'); END`);
    await expect(createProfilJourneeWithPlages('jeudi', source)).rejects.toThrow(/refused/);
    expect((await listProfilsJournee()).map((p) => p.nom)).toEqual(['semaine standard', 'mercredi']);
    expect(await rows('SELECT COUNT(*) AS n FROM plages')).toEqual([{ n: 16 }]);
  });

  it('deletes a profile with its slots', async () => {
    await ensureDefaultProfil();
    await sql('DELETE FROM profils_journee');
    expect(await rows('SELECT id FROM plages')).toEqual([]);
  });
});

describe('planning rules', () => {
  beforeEach(async () => {
    await sql('DELETE FROM regles_planning');
    await sql('INSERT INTO regles_planning (id) VALUES (1)');
  });

  it('reads the stored defaults and gives them to the planner', async () => {
    expect(await loadReglesPlanning()).toEqual(REGLES_PAR_DEFAUT);
    expect(await loadPlanningPreferences()).toEqual({
      varieteParJour: 'moyenne',
      equilibreSurPeriode: true,
      exclureCategoriesRecentes: true,
      activitesMin: 2,
      activitesMax: 3,
      delaiThemeJours: 2,
      delaiMaterielJours: 3,
      adaptationMeteo: true,
      inclureWeekend: false,
      interieurSiPluie: true,
      exterieurSiBeau: true,
    });
  });

  it('reads a flag only as 1, a variety only as one of the three words, numbers unbounded', async () => {
    await sql(`UPDATE regles_planning SET adaptation_meteo = 2, inclure_weekend = 1, variete_par_jour = 'Haute',
               activites_max = 12 WHERE id = 1`);
    expect(await loadReglesPlanning()).toMatchObject({
      adaptation_meteo: false,
      inclure_weekend: true,
      variete_par_jour: 'moyenne',
      activites_max: 12,
    });
    await sql(`UPDATE regles_planning SET variete_par_jour = 'basse' WHERE id = 1`);
    expect((await loadReglesPlanning()).variete_par_jour).toBe('basse');
  });

  it('gives a fresh copy of the defaults without row 1, and the save creates row 1 and nothing else', async () => {
    await sql('DELETE FROM regles_planning');
    const loaded = await loadReglesPlanning();
    expect(loaded).toEqual(REGLES_PAR_DEFAUT);
    loaded.activites_min = 4;
    expect(REGLES_PAR_DEFAUT.activites_min).toBe(2);

    const regles = { ...loaded, activites_min: 3, delai_materiel_jours: 14, inclure_weekend: true, variete_par_jour: 'haute' as const };
    await saveReglesPlanning(regles);
    expect(await rows('SELECT id, langues_par_semaine, style_pedagogique FROM regles_planning')).toEqual([
      { id: 1, langues_par_semaine: 3, style_pedagogique: 'mixte' },
    ]);
    expect(await loadReglesPlanning()).toEqual(regles);
  });

  it('leaves the columns it does not hold as they are', async () => {
    await sql(`UPDATE regles_planning SET langues_par_semaine = 5, style_pedagogique = 'montessori' WHERE id = 1`);
    await saveReglesPlanning({ ...REGLES_PAR_DEFAUT, exterieur_si_beau: false });
    expect(await rows('SELECT langues_par_semaine, style_pedagogique, exterieur_si_beau FROM regles_planning')).toEqual([
      { langues_par_semaine: 5, style_pedagogique: 'montessori', exterieur_si_beau: 0 },
    ]);
  });
});

describe('rituals', () => {
  it('stores trimmed texts, blank content as NULL, a duration as typed, and the creation time', async () => {
    await sql('DELETE FROM rituels');
    await createRituel({ nom: ' lavage des mains ', moment: 'avant_repas', duree_min: 90, contenu: '  ' });
    const [rituel] = await listRituels();
    expect(rituel).toMatchObject({ nom: 'lavage des mains', moment: 'avant_repas', duree_min: 90, contenu: null });
    expect(rituel.date_creation).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });
});
