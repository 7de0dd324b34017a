// Randomized convergence: two desktops (each its own host and its own module instances) and two
// companions, one whose clock runs an hour ahead and one an hour behind, write at random, sync
// with faults, settle every conflict, and must end holding the same rows; before the conflicts are
// settled, only rows awaiting a choice may differ. The seed of a failing run is in the test's
// name. The desktops write through their own repositories (children, ratings, planning days,
// season choices, materials with and without a picture, moment photos, daily reports, the
// profile) under a clock that moves in random steps, ties included; the companions create, edit
// and delete children. Any device may edit or delete a child that another has deleted or edited
// meanwhile, and a child goes with its ratings, daily reports and moment photos.
//
// A scripted run adds a third desktop whose clock runs an hour behind: two desktops restore a
// backup (one its own, one another computer's) and every device writes after it; the slow
// computer edits a plan another made just before; conflicts are settled on one computer, then on
// another before any sync; a phone rates a child that a desktop deletes meanwhile and that is
// kept after all. Every device must end with the same rows and pictures, and no card left open.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { FakeCompanion } from '../test/fakeCompanion';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { MemoryCloud } from '../test/memoryCloud';
import { HEAVY_TEST_MS } from '../test/heavyTest';

type Ipc = unknown;

interface Desktop {
  name: string;
  /** The device id; a restore gives the desktop a new one. */
  uuid: string;
  /** How far its clock runs from the true time (behind when negative). */
  skewMs: number;
  host: TestHost;
  ipc: Ipc;
  db: typeof import('../db');
  // The interface's entry to sync and its testing face, and the journal's key and conflict calls the
  // test drives itself.
  sync: typeof import('./index') &
    typeof import('./testing') &
    typeof import('./journal/journalKeys') &
    typeof import('./journal/bookkeeping') &
    typeof import('./journal/conflictResolution');
  children: typeof import('../children');
  material: typeof import('../material');
  ratings: typeof import('../ratings');
  momentPhotos: typeof import('../momentPhotos');
  reports: typeof import('../reports');
  profile: typeof import('../profile');
  saison: typeof import('../catalogue/saison');
  planning: typeof import('../planning');
  backup: typeof import('../backup');
}

const A = 'aaaaaaaa-0000-4000-8000-000000000000';
const B = 'bbbbbbbb-0000-4000-8000-000000000000';
const C = 'cccccccc-0000-4000-8000-000000000000';
const S = '55555555-0000-4000-8000-000000000000';
const G = '99999999-0000-4000-8000-000000000000';
const HOUR = 3_600_000;
const KEY = 'AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=';
// Every call crosses the test bridge: 20 seeds of 200 writes take four to fourteen minutes on a
// busy shared 8-core machine (11 to 90 s a seed). MB_CONVERGENCE_WRITES (and MB_CONVERGENCE_RUNS) make the
// runs shorter while working on the engine.
// MB_CONVERGENCE_SEED runs one seed again.
const SEEDS = process.env.MB_CONVERGENCE_SEED
  ? [Number(process.env.MB_CONVERGENCE_SEED)]
  : Array.from({ length: Number(process.env.MB_CONVERGENCE_RUNS ?? 20) }, (_, i) => 1000 + i * 7919);
const WRITES = Number(process.env.MB_CONVERGENCE_WRITES ?? 200);
const win = () => (globalThis as unknown as { window: { __MIRABOU_IPC__: Ipc } }).window;

/** Small deterministic generator (mulberry32). */
function rng(seed: number) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, int: (n: number) => Math.floor(next() * n), pick: <T>(xs: T[]) => xs[Math.floor(next() * xs.length)] };
}

async function startDesktop(name: string, uuid: string, skewMs = 0): Promise<Desktop> {
  vi.resetModules();
  const host = await startTestHost();
  const ipc = win().__MIRABOU_IPC__;
  const db = await import('../db');
  const sync = {
    ...(await import('./index')),
    ...(await import('./testing')),
    ...(await import('./journal/journalKeys')),
    ...(await import('./journal/bookkeeping')),
    ...(await import('./journal/conflictResolution')),
  };
  const children = await import('../children');
  // As the boot wires it: the journal sends stored pictures, not their paths, and takes every
  // synced write. The test's own rows are written as fixtures, as the set-up allows.
  sync.setPhotoDataUrlReader((await import('../photos')).photoPathToDataUrl);
  sync.connectWriteJournal();
  db._allowFixtureWrites(true);
  const [material, ratings, momentPhotos, reports, profile, saison, planning, backup] = await Promise.all([
    import('../material'), import('../ratings'), import('../momentPhotos'), import('../reports'),
    import('../profile'), import('../catalogue/saison'), import('../planning'), import('../backup'),
  ]);
  return { name, uuid, skewMs, host, ipc, db, sync, children, material, ratings, momentPhotos, reports, profile, saison, planning, backup };
}

/** The two desktops of the randomized runs, and the third, whose clock runs an hour behind. */
let desktops: Desktop[] = [];
let slow: Desktop;
// Hosts start one after the other: on a busy machine that takes more than the default 10 s.
beforeAll(async () => {
  desktops = [await startDesktop('A', A), await startDesktop('B', B)];
  slow = await startDesktop('S', S, -HOUR);
}, HEAVY_TEST_MS);
afterAll(async () => {
  for (const d of [...desktops, slow]) {
    win().__MIRABOU_IPC__ = d.ipc;
    await d.db.closeDb();
    await d.host.stop();
  }
});

/** The true time; each desktop reads it through its own clock. */
let trueNow = 0;
let current: Desktop | null = null;
function setNow(ms: number) {
  trueNow = ms;
  vi.setSystemTime(ms + (current?.skewMs ?? 0));
}

/** Runs `fn` against desktop `d`: its host answers every call meanwhile, and its clock tells the time. */
async function on<T>(d: Desktop, fn: () => Promise<T>): Promise<T> {
  const before = current;
  win().__MIRABOU_IPC__ = d.ipc;
  current = d;
  vi.setSystemTime(trueNow + d.skewMs);
  try {
    return await fn();
  } finally {
    current = before;
    if (before) win().__MIRABOU_IPC__ = before.ipc;
    vi.setSystemTime(trueNow + (before?.skewMs ?? 0));
  }
}

const TABLES = ['ratings', 'reports', 'comptes_rendus_jour', 'photos_moment', 'enfants', 'materiel', 'planning', 'profil_am', 'sync_row_state',
  'sync_operations', 'sync_conflicts', 'cloud_journal_cursors', 'sync_deferred_entries', 'sync_held_segments', 'cloud_credentials'];

async function reset(d: Desktop) {
  await on(d, async () => {
    const db = await d.db.getDb();
    for (const t of TABLES) await db.execute(`DELETE FROM ${t}`);
    await db.execute("DELETE FROM settings WHERE key LIKE 'sync.%' OR key = 'saison.fetes'");
    await d.db.setSettings('sync.device_uuid', d.uuid);
    await d.sync.storeJournalKeyBase64(KEY);
    await db.execute(
      "INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) VALUES ('dropbox', 'x', $1, 'c', 'u')",
      [d.uuid],
    );
    d.sync._resetDeviceUuidCache();
    d.sync._resetPairingActiveCache();
  });
}

interface World {
  r: ReturnType<typeof rng>;
  clock: number;
  cloud: MemoryCloud;
  companions: FakeCompanion[];
  names: number;
  pictures: number;
}

const iso = (ms: number) => new Date(ms).toISOString();
/** Moves the clock on by 0, 1 or 2 seconds; the repositories read it as the time of their write. */
function tick(w: World): string {
  w.clock += w.r.int(3) * 1000;
  setNow(w.clock);
  return iso(w.clock);
}
const DATES = ['2025-03-03', '2025-03-04', '2025-03-05'];

/** A distinct JPEG stream (start, a comment naming it, end): the journal carries these bytes unchanged. */
function jpeg(n: number): Uint8Array {
  const text = Buffer.from(`picture ${n}`, 'ascii');
  const length = text.length + 2;
  return new Uint8Array(Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xfe, length >> 8, length & 0xff]), text, Buffer.from([0xff, 0xd9])]));
}
const dataUrl = (bytes: Uint8Array) => `data:image/jpeg;base64,${Buffer.from(bytes).toString('base64')}`;

/** Stores a new picture in the desktop's photos folder, as photo storage does; answers its stored path. */
function storePicture(w: World, d: Desktop): string {
  const hex = Array.from({ length: 32 }, () => w.r.int(16).toString(16)).join('');
  const name = `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}.jpg`;
  mkdirSync(join(d.host.dataDir, 'photos'), { recursive: true });
  writeFileSync(join(d.host.dataDir, 'photos', name), jpeg(++w.pictures));
  return `photos/${name}`;
}

/** A stored picture column as what it shows: the picture's bytes, wherever they are kept. */
function picture(d: Desktop | null, value: unknown): string | null {
  if (value === null || value === undefined) return null;
  const text = String(value);
  const inline = /^data:image\/(?:jpeg|png|webp);base64,(.*)$/.exec(text);
  if (inline) return `bytes ${inline[1]}`;
  try {
    if (d && /^photos\/[0-9a-f-]+\.jpg$/.test(text)) return `bytes ${readFileSync(join(d.host.dataDir, text)).toString('base64')}`;
  } catch {
    // a missing file shows as no picture
  }
  return `unreadable ${text}`;
}

async function liveChildren(d: Desktop): Promise<{ id: number; syncId: string }[]> {
  const db = await d.db.getDb();
  const rows = await db.select<{ id: number; sync_id: string | null }>(
    `SELECT e.id, (SELECT s.sync_id FROM sync_row_state s WHERE s.table_name = 'enfants' AND s.local_id = CAST(e.id AS TEXT)
       ORDER BY s.deleted ASC, s.row_updated_at DESC LIMIT 1) AS sync_id FROM enfants e ORDER BY e.id`,
  );
  return rows.map((r) => ({ id: r.id, syncId: r.sync_id ?? `${d.uuid}:${r.id}` }));
}

const CHILD = {
  nom: null, date_naissance: null, genre: null, photo_path: null, jours_presence: ['lundi'], heure_arrivee: '08:00',
  heure_depart: '17:00', allergies: null, preferences: null, a_eviter: null, langue_maison: null, parent1_nom: null,
  parent1_tel: null, parent1_email: null, parent2_nom: null, parent2_tel: null, parent2_email: null,
} as const;

const maybe = <T>(w: World, value: T): T | null => (w.r.next() < 0.5 ? value : null);

type Write = (w: World, d: Desktop) => Promise<void>;

const childWrites: [number, Write][] = [
  [20, async (w, d) => {
    await d.children.createEnfant({ ...CHILD, jours_presence: [...CHILD.jours_presence], prenom: `Enfant${++w.names}` });
  }],
  // Any child held here, deleted elsewhere meanwhile or not.
  [15, async (w, d) => {
    const c = w.r.pick(await liveChildren(d));
    if (c) await d.children.updateEnfant(c.id, { nom: `Nom${w.r.int(50)}` });
  }],
  // Any child may go, its ratings, daily reports and moment photos with it, edited elsewhere
  // meanwhile or not, in the same millisecond or not.
  [6, async (w, d) => {
    const c = w.r.pick(await liveChildren(d));
    if (c) await d.children.deleteEnfant(c.id);
  }],
  [15, async (w, d) => {
    const c = w.r.pick(await liveChildren(d));
    if (!c) return;
    const value = w.r.pick(['LOVED', 'OK', 'PASSED'] as const);
    await d.ratings.ratingRepo.upsert({ enfantId: c.id, planningDate: w.r.pick(DATES), plageId: 1 + w.r.int(3), activiteId: 'A', value });
  }],
  [8, async (w, d) => {
    const c = w.r.pick(await liveChildren(d));
    if (!c) return;
    const appetit = w.r.pick(['bien', 'moyen', 'peu', null] as const);
    await d.reports.upsertCompteRenduJour({
      enfantId: c.id, date: w.r.pick(DATES), inclureActivites: w.r.next() < 0.5, arrivee: `08:0${w.r.int(10)}`,
      depart: maybe(w, '17:30'), repasAppetit: appetit, repasNote: maybe(w, ` a tout mangé ${w.r.int(9)} `),
      gouterAppetit: null, gouterNote: null, biberons: null, sieste: maybe(w, '13:00-15:00'), change: null,
      selles: w.r.pick(['oui', 'non', null] as const), humeur: maybe(w, 'joyeux'), temperature: null, sante: null,
      motLibre: maybe(w, `Mot ${w.r.int(20)}`), affaires: null,
    });
  }],
];

const materialWrites: [number, Write][] = [
  [7, async (w, d) => {
    await d.material.createMateriel({
      nom: `Matériel ${w.r.int(100)}`, photo_path: w.r.next() < 0.5 ? storePicture(w, d) : null,
      themes: w.r.next() < 0.5 ? ['nature'] : [], categories: [], age_min_mois: maybe(w, 12 + w.r.int(24)), lieu: maybe(w, 'interieur'),
      notes: maybe(w, `Note ${w.r.int(9)}`),
    });
  }],
  // An edit keeps, replaces, adds or removes the picture.
  [8, async (w, d) => {
    const m = w.r.pick(await d.material.listMateriel());
    if (!m) return;
    const roll = w.r.int(4);
    const photo_path = roll === 0 ? null : roll === 1 ? storePicture(w, d) : m.photo_path;
    await d.material.updateMateriel(m.id, {
      nom: w.r.next() < 0.5 ? `Matériel ${w.r.int(100)}` : m.nom, photo_path, themes: m.themes, categories: m.categories,
      age_min_mois: m.age_min_mois, lieu: m.lieu, notes: maybe(w, `Note ${w.r.int(9)}`),
    });
  }],
  [3, async (w, d) => {
    const m = w.r.pick(await d.material.listMateriel());
    if (m) await d.material.deleteMateriel(m.id);
  }],
];

async function localPhotos(d: Desktop): Promise<number[]> {
  const db = await d.db.getDb();
  const rows = await db.select<{ id: number }>('SELECT id FROM photos_moment WHERE enfant_id IN (SELECT id FROM enfants) ORDER BY id');
  return rows.map((r) => r.id);
}

const photoWrites: [number, Write][] = [
  // A stored picture, or one that came as a data URL, for any child held here, deleted elsewhere
  // meanwhile or not.
  [6, async (w, d) => {
    const c = w.r.pick(await liveChildren(d));
    if (!c) return;
    const photoPath = w.r.next() < 0.5 ? storePicture(w, d) : dataUrl(jpeg(++w.pictures));
    await d.momentPhotos.photosMomentRepo
      .ajouterPhoto({ enfantId: c.id, date: w.r.pick(DATES), plageId: w.r.pick([null, 1, 2]), activiteId: maybe(w, 'A'), photoPath, legende: maybe(w, 'Au parc') })
      .catch((error: unknown) => {
        if (!(error instanceof d.momentPhotos.TropDePhotosError)) throw error;
      });
  }],
  [6, async (w, d) => {
    const id = w.r.pick(await localPhotos(d));
    if (id === undefined) return;
    if (w.r.next() < 0.5) await d.momentPhotos.photosMomentRepo.setLegende(id, maybe(w, `Légende ${w.r.int(20)}`));
    else await d.momentPhotos.photosMomentRepo.setInclusion(id, w.r.next() < 0.5);
  }],
  [2, async (w, d) => {
    const id = w.r.pick(await localPhotos(d));
    if (id !== undefined) await d.momentPhotos.photosMomentRepo.supprimer(id);
  }],
];

const otherWrites: [number, Write][] = [
  [7, async (w, d) => {
    const debut = `0${8 + w.r.int(2)}:00`;
    await d.planning.saveDayPlanning(1, w.r.pick(DATES), [{ plageHoraireId: 1 + w.r.int(3), heureDebut: debut, heureFin: '12:00', type: 'activite', nom: 'Matin' }]);
  }],
  [5, async (w, d) => {
    await d.saison.setFeteChoix(w.r.pick(['noel', 'paques', 'halloween']), w.r.pick(['oui', 'non'] as const));
  }],
  [4, async (w, d) => {
    const profil = await d.profile.loadProfilComplet();
    await d.profile.saveProfilComplet({
      ...profil, prenom: `Marie${w.r.int(5)}`, nom: w.r.pick(['', ' Dupont ']), capacite_accueil: 2 + w.r.int(3),
      numero_agrement: w.r.pick(['', `AG-${w.r.int(9)}`]), photo: w.r.next() < 0.3 ? null : w.r.next() < 0.5 ? profil.photo : dataUrl(jpeg(++w.pictures)),
    });
  }],
];

const WRITES_BY_WEIGHT = [...childWrites, ...materialWrites, ...photoWrites, ...otherWrites];
const TOTAL_WEIGHT = WRITES_BY_WEIGHT.reduce((sum, [weight]) => sum + weight, 0);

/** One write on a desktop, through its repositories. */
async function randomWrite(w: World, d: Desktop) {
  tick(w);
  let roll = w.r.int(TOTAL_WEIGHT);
  const [, write] = WRITES_BY_WEIGHT.find(([weight]) => (roll -= weight) < 0)!;
  // With no child yet, every write but a new child waits.
  if ((await liveChildren(d)).length === 0) return childWrites[0][1](w, d);
  await write(w, d);
}

/** A companion creates, edits or deletes a child (one deleted or edited elsewhere meanwhile or not), stamped by its own clock. */
async function companionWrite(w: World) {
  const c = w.r.pick(w.companions);
  tick(w);
  const at = c.now();
  const known = [...(c.rows.get('enfants')?.entries() ?? [])].filter(([, r]) => !r.deleted).map(([id]) => id);
  const roll = w.r.next();
  if (known.length === 0 || roll < 0.4) {
    const n = ++w.names;
    const id = `${c.deviceUuid}:${n}`;
    await c.writeSegment([c.entry('enfants', id, 'insert', { id: n, prenom: `Enfant${n}`, nom: null, date_creation: at }, at)], w.r.pick(['MBJ2', 'MBJ1']));
  } else if (roll < 0.8) {
    await c.writeSegment([c.entry('enfants', w.r.pick(known), 'update', { nom: `Nom${w.r.int(50)}` }, at)]);
  } else {
    await c.writeSegment([c.entry('enfants', w.r.pick(known), 'delete', {}, at)]);
  }
}

function engine(d: Desktop, cloud: MemoryCloud) {
  return on(d, async () =>
    new d.sync.SyncEngine({ cloud, thisDeviceUuid: d.uuid, merger: new d.sync.RepoMergeHandler(d.uuid), keyring: await d.sync.loadJournalKeyring() }),
  );
}

/** One cycle as the runner makes it: the library sent again first when a new device was met. */
async function cycle(d: Desktop, cloud: MemoryCloud) {
  return on(d, async () => {
    if ((await d.db.getSettings('sync.reseed_pending')) === '1') {
      await d.sync.seedExistingRowsForSync(true);
      await d.db.deleteSettings('sync.reseed_pending');
    }
    return (await engine(d, cloud)).syncOnce();
  });
}

async function syncUntilQuiet(w: World, all: Desktop[] = desktops) {
  w.cloud.clearFailures();
  for (let round = 0; round < 12; round++) {
    let moved = 0;
    for (const d of all) {
      const result = await cycle(d, w.cloud);
      moved += result.pushedCount + result.pulledCount + result.errorCount;
    }
    for (const c of w.companions) await c.sync();
    if (moved === 0) return;
  }
  throw new Error('the devices never went quiet');
}

/** The local child id as its sync id, for a child gone here too (its moment photos stay). */
const childSyncId = (d: Desktop, column: string) =>
  `COALESCE((SELECT s.sync_id FROM sync_row_state s WHERE s.table_name = 'enfants' AND s.local_id = CAST(${column} AS TEXT)
     ORDER BY s.deleted ASC, s.row_updated_at DESC LIMIT 1), '${d.uuid}:' || ${column})`;
const rowSyncId = (d: Desktop, table: string, column: string) =>
  `COALESCE((SELECT s.sync_id FROM sync_row_state s WHERE s.table_name = '${table}' AND s.local_id = CAST(${column} AS TEXT)
     AND s.deleted = 0 LIMIT 1), '${d.uuid}:' || ${column})`;

const REPORT_FIELDS = ['inclure_activites', 'arrivee', 'depart', 'repas_appetit', 'repas_note', 'gouter_appetit', 'gouter_note',
  'biberons', 'sieste', 'change', 'selles', 'humeur', 'temperature', 'sante', 'mot_libre', 'affaires'];

type Rows = Record<string, unknown>[];

/** Every synced row of a desktop in a form both hold alike: sync ids for keys, pictures as their bytes. */
async function snapshot(d: Desktop) {
  return on(d, async () => {
    const db = await d.db.getDb();
    const enfants = await db.select(
      `SELECT s.sync_id, e.prenom, e.nom FROM enfants e JOIN sync_row_state s
         ON s.table_name = 'enfants' AND s.local_id = CAST(e.id AS TEXT) AND s.deleted = 0 ORDER BY s.sync_id`,
    );
    const ratings = await db.select(
      `SELECT s.sync_id AS enfant, r.planning_date, r.plage_id, r.activite_id, r.value FROM ratings r JOIN sync_row_state s
         ON s.table_name = 'enfants' AND s.local_id = CAST(r.enfant_id AS TEXT) AND s.deleted = 0
       ORDER BY enfant, r.planning_date, r.plage_id`,
    );
    // Daily reports keep the `created_at` of the first save each device saw, by design.
    const rapports = await db.select(
      `SELECT * FROM (SELECT ${childSyncId(d, 'c.enfant_id')} AS enfant, c.date, ${REPORT_FIELDS.map((f) => `c.${f}`).join(', ')}
         FROM comptes_rendus_jour c) ORDER BY enfant, date`,
    );
    const planning = await db.select(
      `SELECT date, profil_id, plages_json FROM planning p
       WHERE id = (SELECT id FROM planning q WHERE q.date = p.date ORDER BY date_generation DESC, id DESC LIMIT 1) ORDER BY date`,
    );
    const materiel = (await db.select<Record<string, unknown>>(
      `SELECT * FROM (SELECT ${rowSyncId(d, 'materiel', 'm.id')} AS sync_id, m.nom, m.photo_path, m.themes_json, m.categories_json,
         m.age_min_mois, m.lieu, m.notes, m.est_disponible, m.date_creation FROM materiel m) ORDER BY sync_id`,
    )).map(({ photo_path, ...m }) => ({ ...m, photo: picture(d, photo_path) }));
    const photos = (await db.select<Record<string, unknown>>(
      `SELECT * FROM (SELECT ${rowSyncId(d, 'photos_moment', 'p.id')} AS sync_id, ${childSyncId(d, 'p.enfant_id')} AS enfant, p.date,
         p.plage_id, p.activite_id, p.photo_path, p.legende, p.inclure_compte_rendu, p.created_at FROM photos_moment p) ORDER BY sync_id`,
    )).map(({ photo_path, ...p }) => ({ ...p, photo: picture(d, photo_path) }));
    const profil = (await db.select<Record<string, unknown>>(
      'SELECT prenom, nom, photo, numero_agrement, date_premier_agrement, capacite_accueil, adresse FROM profil_am WHERE id = 1',
    )).map((p) => ({ ...p, photo: picture(d, p.photo) }));
    const fetes = await d.db.getSettings('saison.fetes');
    const tables: Record<'enfants' | 'ratings' | 'rapports' | 'planning' | 'materiel' | 'photos' | 'profil', Rows> = {
      enfants, ratings, rapports, planning, materiel, photos, profil,
    };
    return { ...tables, fetes };
  });
}

type Snapshot = Awaited<ReturnType<typeof snapshot>>;

/** Each row of a snapshot under "table sync id", the names the conflicts use. */
function rowsByName(s: Snapshot): Map<string, unknown> {
  const rows = new Map<string, unknown>();
  const put = (table: string, list: Rows, id: (r: Record<string, unknown>) => unknown[]) => {
    for (const r of list) rows.set(`${table} ${id(r).join('#')}`, r);
  };
  put('enfants', s.enfants, (r) => [r.sync_id]);
  put('ratings', s.ratings, (r) => [r.enfant, r.planning_date, r.plage_id]);
  put('comptes_rendus_jour', s.rapports, (r) => [r.enfant, r.date]);
  put('planning', s.planning, (r) => [r.date]);
  put('materiel', s.materiel, (r) => [r.sync_id]);
  put('photos_moment', s.photos, (r) => [r.sync_id]);
  put('profil_am', s.profil, () => ['1']);
  rows.set('settings saison.fetes', s.fetes);
  return rows;
}

/** The rows present on one side only or different on the two. */
function differingRows(a: Snapshot, b: Snapshot): string[] {
  const [ra, rb] = [rowsByName(a), rowsByName(b)];
  const names = new Set([...ra.keys(), ...rb.keys()]);
  return [...names].filter((n) => JSON.stringify(ra.get(n)) !== JSON.stringify(rb.get(n))).sort();
}

async function openConflicts(all: Desktop[] = desktops): Promise<Set<string>> {
  const open = new Set<string>();
  for (const d of all) {
    await on(d, async () => {
      for (const c of await d.sync.listUnresolvedSyncConflicts()) open.add(`${c.tableName} ${c.rowId}`);
    });
  }
  return open;
}

/**
 * A row may differ before settling only when it, or the child whose deletion takes it along, awaits
 * a choice; `photoChild` names the child of each moment photo.
 */
function awaitsChoice(row: string, open: Set<string>, photoChild: Map<string, string>): boolean {
  if (open.has(row)) return true;
  const [table, id] = row.split(' ');
  if (table === 'photos_moment') return open.has(`enfants ${photoChild.get(row)}`);
  const child = id.split('#').slice(0, table === 'ratings' ? -2 : -1).join('#');
  return (table === 'ratings' || table === 'comptes_rendus_jour') && open.has(`enfants ${child}`);
}

type Choice = (d: Desktop, c: { remoteOp: string; localPayloadJson: string }) => 'local' | 'remote';

/** Every desktop settles its open cards in turn, with no sync in between. */
async function settleAll(w: World, all: Desktop[] = desktops, choose: Choice = () => (w.r.next() < 0.5 ? 'local' : 'remote')) {
  for (const d of all) {
    for (const c of await on(d, () => d.sync.listUnresolvedSyncConflicts())) {
      // A choice is made later than the writes it weighs.
      w.clock += 1000;
      setNow(w.clock);
      await on(d, () => d.sync.resolveSyncConflict(c.id, choose(d, c)));
    }
  }
}

/** The desktop's rows in the journal's words, by "table sync id", as the companion should hold them. */
function expectedOnCompanion(s: Snapshot): Map<string, Record<string, unknown>> {
  const out = new Map<string, Record<string, unknown>>();
  const json = (text: unknown) => JSON.parse(String(text)) as unknown;
  for (const e of s.enfants) out.set(`enfants ${String(e.sync_id)}`, { prenom: e.prenom, nom: e.nom });
  for (const r of s.ratings) out.set(`ratings ${[r.enfant, r.planning_date, r.plage_id].join('#')}`, { activite_id: r.activite_id, value: r.value });
  for (const c of s.rapports) out.set(`comptes_rendus_jour ${String(c.enfant)}#${String(c.date)}`, Object.fromEntries(REPORT_FIELDS.map((f) => [f, c[f]])));
  for (const p of s.planning) out.set(`planning ${String(p.date)}`, { profil_id: p.profil_id, plages: json(p.plages_json) });
  for (const m of s.materiel) {
    out.set(`materiel ${String(m.sync_id)}`, { nom: m.nom, photo: m.photo, themes: json(m.themes_json), age_min_mois: m.age_min_mois, lieu: m.lieu, notes: m.notes });
  }
  for (const p of s.photos) {
    const { enfant, date, plage_id, activite_id, legende, inclure_compte_rendu, photo } = p;
    out.set(`photos_moment ${String(p.sync_id)}`, { enfant_sync_id: enfant, date, plage_id, activite_id, legende, inclure_compte_rendu, photo });
  }
  for (const p of s.profil) out.set('profil_am 1', p);
  if (s.fetes !== null) out.set('settings saison.fetes', { value: s.fetes });
  return out;
}

/**
 * The companion's live rows in the same words. It keeps a deleted child's ratings, daily reports
 * and moment photos, which no device shows once the child is gone; those are left out.
 */
function heldByCompanion(c: FakeCompanion, expected: Map<string, Record<string, unknown>>): Map<string, Record<string, unknown>> {
  const out = new Map<string, Record<string, unknown>>();
  const childLive = (syncId: string) => c.row('enfants', syncId) !== null;
  for (const [table, rows] of c.rows) {
    for (const [syncId, row] of rows) {
      if (row.deleted) continue;
      const p = row.payload;
      if (table === 'ratings' && !childLive(syncId.split('#').slice(0, -2).join('#'))) continue;
      if (table === 'comptes_rendus_jour' && !childLive(syncId.split('#').slice(0, -1).join('#'))) continue;
      if (table === 'photos_moment' && !childLive(String(p.enfant_sync_id))) continue;
      const name = `${table} ${syncId}`;
      const shape = expected.get(name);
      if (!shape) {
        out.set(name, p);
        continue;
      }
      const pictureKey = table === 'profil_am' ? 'photo' : 'photo_path';
      out.set(name, Object.fromEntries(Object.keys(shape).map((k) => [k, k === 'photo' ? picture(null, p[pictureKey]) : p[k]])));
    }
  }
  return out;
}

describe('convergence', () => {
  beforeAll(() => {
    // Only Date: the host calls and the test's time-outs keep real timers.
    vi.useFakeTimers({ toFake: ['Date'] });
  });
  afterAll(() => {
    vi.useRealTimers();
  });

  it.each(SEEDS)('seed %i', async (seed) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const clock = Date.UTC(2025, 0, 1);
    setNow(clock);
    for (const d of desktops) await reset(d);
    const cloud = new MemoryCloud();
    const companions = [new FakeCompanion(cloud, C, KEY, HOUR), new FakeCompanion(cloud, G, KEY, -HOUR)];
    const w: World = { r: rng(seed), clock, cloud, companions, names: 0, pictures: 0 };

    // Every device shows itself in the folder first: a segment is deleted once the devices present
    // have read it, and a device that turns up later is served by a re-send of the library.
    await syncUntilQuiet(w);
    for (let i = 0; i < WRITES; i++) {
      const roll = w.r.next();
      if (roll < 0.8) {
        const d = w.r.pick(desktops);
        await on(d, () => randomWrite(w, d));
      } else if (roll < 0.88) {
        await companionWrite(w).catch(() => undefined);
      } else if (roll < 0.97) {
        if (w.r.next() < 0.3) cloud.fail(w.r.pick(['listFiles', 'readFile', 'writeFile', 'deleteFile'] as const));
        const d = w.r.pick(desktops);
        await on(d, async () => (await engine(d, cloud)).syncOnce());
      } else {
        if (w.r.next() < 0.3) cloud.fail(w.r.pick(['listFiles', 'readFile', 'writeFile'] as const));
        await w.r.pick(w.companions).sync().catch(() => undefined);
      }
    }
    await syncUntilQuiet(w);
    const open = await openConflicts();
    const before = [await snapshot(desktops[0]), await snapshot(desktops[1])];
    const photoChild = new Map(before.flatMap((s) => s.photos).map((p) => [`photos_moment ${String(p.sync_id)}`, String(p.enfant)]));
    const unsettled = differingRows(before[0], before[1]);
    expect(unsettled.filter((row) => !awaitsChoice(row, open, photoChild))).toEqual([]);
    // Settled once, on one desktop then the other: no card is left open anywhere.
    await settleAll(w);
    await syncUntilQuiet(w);
    expect([...(await openConflicts())]).toEqual([]);
    const [a, b] = [await snapshot(desktops[0]), await snapshot(desktops[1])];
    expect(b).toEqual(a);
    const expected = expectedOnCompanion(a);
    for (const c of w.companions) expect(Object.fromEntries(heldByCompanion(c, expected))).toEqual(Object.fromEntries(expected));
    vi.restoreAllMocks();
  }, HEAVY_TEST_MS);
});

describe('a device joining after 30 days of reports', () => {
  /** One cycle of a desktop, with the re-send of the library the runner does first when a new device was noticed. */
  async function cycleOf(d: Desktop, cloud: MemoryCloud) {
    await on(d, async () => {
      if ((await d.db.getSettings('sync.reseed_pending')) === '1') {
        await d.sync.seedExistingRowsForSync(true);
        await d.db.deleteSettings('sync.reseed_pending');
      }
      await (await engine(d, cloud)).syncOnce();
    });
  }

  it('receives every past daily report and rating, though their segments left the folder long ago', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const [a, b] = desktops;
    for (const d of desktops) await reset(d);
    const cloud = new MemoryCloud();
    const phone = new FakeCompanion(cloud, C, KEY, HOUR);
    const children = await on(a, async () => [
      await a.children.createEnfant({ ...CHILD, jours_presence: ['lundi'], prenom: 'Inès' }),
      await a.children.createEnfant({ ...CHILD, jours_presence: ['mardi'], prenom: 'Noé' }),
    ]);
    // A month of days: each child's report and a rating, read by the phone as they come, so that
    // every segment is acknowledged and deleted.
    for (let n = 0; n < 30; n++) {
      const date = `2025-04-${String(n + 1).padStart(2, '0')}`;
      await on(a, async () => {
        for (const [i, enfantId] of children.entries()) {
          await a.reports.upsertCompteRenduJour({
            enfantId, date, inclureActivites: n % 2 === 0, arrivee: '08:00', depart: '17:30', repasAppetit: 'bien',
            repasNote: `jour ${n}`, gouterAppetit: null, gouterNote: null, biberons: null, sieste: '13:00-15:00', change: null,
            selles: null, humeur: 'joyeux', temperature: null, sante: i === 0 && n === 12 ? 'un peu de fièvre' : null,
            motLibre: `Mot ${n}`, affaires: null,
          });
          await a.ratings.ratingRepo.upsert({ enfantId, planningDate: date, plageId: 1, activiteId: 'A', value: n % 3 === 0 ? 'LOVED' : 'OK' });
        }
      });
      await cycleOf(a, cloud);
      await phone.sync();
      await cycleOf(a, cloud);
    }
    expect(cloud.names().filter((name) => name.startsWith(`journal-${A}.`))).toEqual([]);

    // The second desktop and a new phone turn up; the first sends its library again.
    const newPhone = new FakeCompanion(cloud, G, KEY, -HOUR);
    for (let round = 0; round < 4; round++) {
      await cycleOf(b, cloud);
      await newPhone.sync();
      await cycleOf(a, cloud);
    }
    const [sa, sb] = [await snapshot(a), await snapshot(b)];
    expect(sa.rapports).toHaveLength(60);
    expect(sa.ratings).toHaveLength(60);
    expect({ enfants: sb.enfants, rapports: sb.rapports, ratings: sb.ratings }).toEqual({ enfants: sa.enfants, rapports: sa.rapports, ratings: sa.ratings });
    const reports = [...(newPhone.rows.get('comptes_rendus_jour')?.values() ?? [])].filter((r) => !r.deleted);
    expect(reports).toHaveLength(60);
    vi.restoreAllMocks();
  }, HEAVY_TEST_MS);
});

describe('convergence, scripted', () => {
  beforeAll(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
  });
  afterAll(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  /** A child's local id on a desktop, by first name. */
  const idOf = (d: Desktop, prenom: string) =>
    on(d, async () => (await (await d.db.getDb()).select<{ id: number }>('SELECT id FROM enfants WHERE prenom = $1', [prenom]))[0]?.id);
  const plage = (nom: string) => [{ plageHoraireId: 1, heureDebut: '09:00', heureFin: '12:00', type: 'activite', nom }];

  /** The desktop's backup archive, copied where `into` keeps its files; answers the copy's path. */
  async function backupOf(d: Desktop, into: Desktop): Promise<string> {
    mkdirSync(join(d.host.home, 'Documents'), { recursive: true });
    mkdirSync(join(into.host.home, 'Documents'), { recursive: true });
    const made = join(d.host.home, 'Documents', `backup-${d.name}.zip`);
    await on(d, () => d.backup.writeBackupZip(made));
    const copy = join(into.host.home, 'Documents', `from-${d.name}.zip`);
    copyFileSync(made, copy);
    return copy;
  }

  async function restore(d: Desktop, archive: string) {
    await on(d, () => d.backup.restoreBackupZip(archive));
    d.uuid = await on(d, () => d.sync.getDeviceUuid());
  }

  it('restores, a slow clock, settlements on two computers and a child kept after a phone rated it', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const stored = new Map<string, string>();
    vi.stubGlobal('localStorage', {
      getItem: (k: string) => stored.get(k) ?? null,
      setItem: (k: string, v: string) => void stored.set(k, v),
      removeItem: (k: string) => void stored.delete(k),
    });
    const all = [...desktops, slow];
    const [a, b] = desktops;
    const cloud = new MemoryCloud();
    const phone = new FakeCompanion(cloud, C, KEY, HOUR);
    const tablet = new FakeCompanion(cloud, G, KEY, -HOUR);
    const w: World = { r: rng(7), clock: Date.UTC(2025, 1, 3, 8), cloud, companions: [phone, tablet], names: 0, pictures: 0 };
    setNow(w.clock);
    for (const d of all) await reset(d);
    const later = () => setNow((w.clock += 10_000));
    const quiet = () => syncUntilQuiet(w, all);
    const child = (d: Desktop, prenom: string) =>
      on(d, () => d.children.createEnfant({ ...CHILD, jours_presence: [...CHILD.jours_presence], prenom }));
    const formerIds = all.map((d) => d.uuid);

    await quiet();
    await child(a, 'Léa');
    later();
    await on(a, () => a.material.createMateriel({
      nom: 'Ballon', photo_path: storePicture(w, a), themes: [], categories: [], age_min_mois: null, lieu: null, notes: null,
    }));
    later();
    await child(b, 'Noé');
    later();
    await child(slow, 'Zoé');
    await quiet();

    // Backups, then changes they do not hold, read everywhere and deleted from the folder.
    const ownArchive = await backupOf(a, a);
    const otherArchive = await backupOf(b, slow);
    later();
    await on(a, async () => a.children.updateEnfant((await idOf(a, 'Léa'))!, { nom: 'Martin' }));
    later();
    await child(a, 'Avant');
    await quiet();

    // A restores its own backup, S another computer's; then every device writes.
    await restore(a, ownArchive);
    await restore(slow, otherArchive);
    expect(new Set(all.map((d) => d.uuid)).size).toBe(3);
    expect([a.uuid, slow.uuid]).not.toContain(formerIds[0]);
    expect([a.uuid, slow.uuid]).not.toContain(formerIds[2]);
    later();
    await child(a, 'Après A');
    later();
    await child(slow, 'Après S');
    later();
    await child(b, 'Après B');
    later();
    await phone.writeSegment([phone.entry('enfants', `${C}:1`, 'insert', { id: 1, prenom: 'Téléphone', nom: null, date_creation: phone.now() }, phone.now())]);
    await quiet();
    const names = async (d: Desktop) =>
      on(d, async () => (await (await d.db.getDb()).select<{ p: string }>("SELECT prenom || ' ' || coalesce(nom, '') AS p FROM enfants ORDER BY prenom")).map((r) => r.p.trim()));
    for (const d of all) {
      expect(await names(d)).toEqual(['Après A', 'Après B', 'Après S', 'Avant', 'Léa Martin', 'Noé', 'Téléphone', 'Zoé']);
    }
    // What the former ids wrote has been read everywhere and cleared from the folder.
    const files = cloud.names();
    for (const id of [formerIds[0], formerIds[2]]) expect(files.filter((n) => n.includes(id))).toEqual([]);

    // The slow computer edits a plan made just before on a computer an hour ahead of it.
    later();
    await on(a, () => a.planning.saveDayPlanning(1, '2025-03-03', plage('Matin A')));
    await quiet();
    later();
    await on(slow, () => slow.planning.saveDayPlanning(1, '2025-03-03', plage('Matin S')));
    const planOf = (d: Desktop) => on(d, async () => (await d.planning.loadLatestDayPlanning('2025-03-03'))?.jour.plages[0]?.nom);
    expect(await planOf(slow)).toBe('Matin S');
    await quiet();
    for (const d of all) expect(await planOf(d)).toBe('Matin S');

    // Three computers edit one child; A deletes another, which the phone rates meanwhile.
    for (const [d, nom] of [[a, 'A'], [b, 'B'], [slow, 'S']] as const) {
      later();
      await on(d, async () => d.children.updateEnfant((await idOf(d, 'Noé'))!, { nom }));
    }
    const zoe = await on(a, async () => a.sync.syncIdDeLEnfant((await idOf(a, 'Zoé'))!));
    later();
    await on(a, async () => a.children.deleteEnfant((await idOf(a, 'Zoé'))!));
    // The other computers take the deletion before the tablet's edit reaches them, so that they
    // are asked too (read after the edit, the later deletion would close their card unasked).
    for (const d of all) await cycle(d, cloud);
    // The tablet, not knowing of the deletion, edits the child: on A it asks to keep it.
    later();
    await tablet.writeSegment([tablet.entry('enfants', zoe, 'update', { nom: 'Gardée' }, tablet.now())]);
    later();
    await phone.writeSegment([
      phone.entry('ratings', `${zoe}#2025-03-03#1`, 'update', {
        enfant_sync_id: zoe, planning_date: '2025-03-03', plage_id: 1, activite_id: 'A', value: 'LOVED', note: null, created_at: phone.now(),
      }, phone.now()),
    ]);
    await quiet();
    expect((await openConflicts(all)).size).toBeGreaterThan(0);
    // Settled on one computer, then on the others before any sync; the child is kept everywhere.
    // A erased the child: nothing of it is left there to keep, so A's choice can only be its own
    // (the erasure). The two others took the deletion from A and kept a copy: they keep the
    // child, later, and A receives it back from them with the phone's rating.
    await settleAll(w, all, (d, c) => (d === a || c.remoteOp === 'delete' ? 'local' : 'remote'));
    await quiet();
    expect([...(await openConflicts(all))]).toEqual([]);

    const snapshots = await Promise.all(all.map((d) => snapshot(d)));
    expect(snapshots[1]).toEqual(snapshots[0]);
    expect(snapshots[2]).toEqual(snapshots[0]);
    expect(snapshots[0].ratings).toContainEqual(expect.objectContaining({ enfant: zoe, planning_date: '2025-03-03', value: 'LOVED' }));
    expect(snapshots[0].enfants).toContainEqual(expect.objectContaining({ sync_id: zoe, prenom: 'Zoé', nom: 'Gardée' }));
    expect(snapshots[0].materiel).toEqual([expect.objectContaining({ nom: 'Ballon', photo: expect.stringMatching(/^bytes /) })]);
    const expected = expectedOnCompanion(snapshots[0]);
    for (const c of w.companions) expect(Object.fromEntries(heldByCompanion(c, expected))).toEqual(Object.fromEntries(expected));
    vi.restoreAllMocks();
  }, HEAVY_TEST_MS);
});
