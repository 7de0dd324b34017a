import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { closeDb, getDb } from '../../db';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { _resetPairingActiveCache } from '../../sync/testing';
import { saveHorairesAccueil } from '../wizard/wizardRepo';
import { imageTypeOf, lirePhotoProfil, PHOTO_PROFIL_MAX_OCTETS } from './photoProfil';
import { PROFIL_DEFAUT, loadProfilComplet, saveProfilComplet, type ProfilComplet } from '../../profile';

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
  for (const table of ['profil_am', 'sync_operations', 'sync_row_state', 'cloud_credentials']) {
    await db.execute(`DELETE FROM ${table}`);
  }
  _resetPairingActiveCache();
});

const SEMAINE = {
  lundi: { matin: true, aprem: true },
  mardi: { matin: true, aprem: true },
  mercredi: { matin: true, aprem: true },
  jeudi: { matin: true, aprem: true },
  vendredi: { matin: true, aprem: true },
};

async function row() {
  const db = await getDb();
  const [r] = await db.select<Record<string, unknown>>('SELECT * FROM profil_am WHERE id = 1');
  return r;
}

async function operations() {
  const db = await getDb();
  return db.select<{ table_name: string; row_id: string; op: string; payload_json: string }>(
    'SELECT table_name, row_id, op, payload_json FROM sync_operations ORDER BY id',
  );
}

const profil = (changes: Partial<ProfilComplet>): ProfilComplet => ({ ...PROFIL_DEFAUT, jours_travail: SEMAINE, ...changes });

describe('profile record', () => {
  it('without a row reads the defaults with the usual working week, and saving creates row 1', async () => {
    expect(await loadProfilComplet()).toEqual({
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
      jours_travail: SEMAINE,
    });
    expect(await row()).toBeUndefined();
    await saveProfilComplet(profil({ prenom: 'Sophie' }));
    expect(await row()).toMatchObject({ id: 1, prenom: 'Sophie', capacite_accueil: 3, notifier_changements: 1 });
  });

  it('stores trimmed texts, blank optional ones as NULL, and keeps a capacity outside 1 to 4', async () => {
    await saveProfilComplet(
      profil({
        prenom: '  Sophie ',
        nom: '   ',
        numero_agrement: ' ',
        adresse: ' 3 rue des Lilas\n69000 Lyon ',
        date_premier_agrement: '2019-09-01',
        capacite_accueil: 6,
        langue: 'de',
        demarrer_par: 'mon_planning',
        notifier_changements: false,
        jours_travail: { ...SEMAINE, samedi: { matin: false, aprem: false }, mercredi: { matin: true, aprem: false } },
      }),
    );
    expect(await row()).toMatchObject({
      prenom: 'Sophie',
      nom: null,
      numero_agrement: null,
      adresse: '3 rue des Lilas\n69000 Lyon',
      date_premier_agrement: '2019-09-01',
      capacite_accueil: 6,
      langue: 'de',
      demarrer_par: 'mon_planning',
      notifier_changements: 0,
      // Only worked days are kept, in weekday order.
      jours_travail:
        '{"lundi":{"matin":true,"aprem":true},"mardi":{"matin":true,"aprem":true},"mercredi":{"matin":true,"aprem":false},' +
        '"jeudi":{"matin":true,"aprem":true},"vendredi":{"matin":true,"aprem":true}}',
    });
    const loaded = await loadProfilComplet();
    expect(loaded).toMatchObject({ prenom: 'Sophie', nom: '', numero_agrement: '', capacite_accueil: 6, notifier_changements: false });
    expect(Object.keys(loaded.jours_travail)).toEqual(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi']);
  });

  it('never writes the hours: they belong to the wizard', async () => {
    await saveHorairesAccueil('08:15', '17:45');
    await saveProfilComplet(profil({ prenom: 'Sophie', heure_accueil: '06:00', heure_dernier_depart: '20:00' }));
    expect(await loadProfilComplet()).toMatchObject({ heure_accueil: '08:15', heure_dernier_depart: '17:45' });
  });

  it('reads NULL columns as their defaults', async () => {
    const db = await getDb();
    await db.execute(
      `INSERT INTO profil_am (id, prenom, capacite_accueil, langue, demarrer_par, notifier_changements, jours_travail)
       VALUES (1, NULL, NULL, NULL, NULL, NULL, '["mardi"]')`,
    );
    expect(await loadProfilComplet()).toMatchObject({
      prenom: '',
      capacite_accueil: 3,
      langue: 'fr',
      demarrer_par: 'aujourdhui',
      notifier_changements: true,
      jours_travail: { mardi: { matin: true, aprem: true } },
    });
  });
});

describe('profile journal', () => {
  const complet = profil({
    prenom: ' Sophie ',
    nom: ' Martin ',
    photo: 'data:image/png;base64,iVBORw0KGgo=',
    numero_agrement: '',
    date_premier_agrement: '2019-09-01',
    capacite_accueil: 4,
    adresse: '',
    langue: 'en',
    demarrer_par: 'accueil_perso',
    notifier_changements: false,
  });

  it('writes nothing while this device does not sync', async () => {
    await saveProfilComplet(complet);
    expect(await operations()).toEqual([]);
  });

  it('journals the identity fields only, in their order, once a connection exists', async () => {
    const db = await getDb();
    await db.execute(
      `INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at)
       VALUES ('dropbox', 'enc', 'dddddddd-0000-4000-8000-000000000000', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')`,
    );
    _resetPairingActiveCache();
    await saveProfilComplet(complet);
    const ops = await operations();
    expect(ops.map((o) => [o.table_name, o.row_id, o.op])).toEqual([['profil_am', '1', 'update']]);
    // The text itself: key order is part of what the companion application reads.
    expect(ops[0].payload_json).toBe(
      '{"id":1,"prenom":"Sophie","nom":"Martin","photo":"data:image/png;base64,iVBORw0KGgo=","numero_agrement":null,' +
        '"date_premier_agrement":"2019-09-01","capacite_accueil":4,"adresse":null}',
    );
  });
});

describe('profile photo', () => {
  const withHead = (head: number[], size: number) => {
    const bytes = new Uint8Array(size);
    bytes.set(head);
    return new Blob([bytes]);
  };
  const JPEG = [0xff, 0xd8, 0xff, 0xe0];
  const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  const WEBP = [0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x45, 0x42, 0x50];

  it.each([
    ['JPEG', JPEG, 'image/jpeg'],
    ['PNG', PNG, 'image/png'],
    ['WebP', WEBP, 'image/webp'],
    ['RIFF that is no WebP', [0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x41, 0x56, 0x45], null],
    ['GIF', [0x47, 0x49, 0x46, 0x38, 0x39, 0x61], null],
    ['SVG text', [...new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg">')], null],
    ['two bytes of JPEG', [0xff, 0xd8], null],
  ])('%s is told by its first bytes', (_, head, type) => {
    expect(imageTypeOf(new Uint8Array(head))).toBe(type);
  });

  it('takes a picture up to 500 KB exactly, with the type of its bytes', async () => {
    expect(PHOTO_PROFIL_MAX_OCTETS).toBe(512_000);
    const accepted = await lirePhotoProfil(withHead(PNG, 512_000));
    expect(accepted.ok && accepted.dataUrl.startsWith('data:image/png;base64,iVBORw0KGgo')).toBe(true);
    // A file announcing itself as a picture is judged by its bytes.
    const bytes = new Uint8Array(100);
    bytes.set(JPEG);
    const announcedPng = await lirePhotoProfil(new Blob([bytes], { type: 'image/png' }));
    expect(announcedPng.ok && announcedPng.dataUrl.startsWith('data:image/jpeg;base64,')).toBe(true);
  });

  it('refuses one byte more, and bytes that are no accepted picture', async () => {
    expect(await lirePhotoProfil(withHead(PNG, 512_001))).toEqual({ ok: false, raison: 'too_large' });
    const svg = new Blob(['<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>'], { type: 'image/svg+xml' });
    expect(await lirePhotoProfil(svg)).toEqual({ ok: false, raison: 'read_error' });
  });
});
