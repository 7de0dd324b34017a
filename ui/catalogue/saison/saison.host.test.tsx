// @vitest-environment jsdom
// The season choices, state and "my year" section against the real host and database.
import { cleanup, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../../app/i18n';
import { AppToaster } from '../../app/kit';
import { closeDb, getDb, getSettings, setSettings } from '../../db';
import { _resetPairingActiveCache } from '../../sync/testing';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { loadFetesChoix, loadFetesDemandees, setFeteChoix, setFeteDemandee, setFetesChoix } from './choix';
import { MonAnneeSection } from './MonAnneeSection';
import { useSaison } from './useSaison';

let host: TestHost;

beforeAll(async () => {
  host = await startTestHost();
  changeLanguage('fr');
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  const db = await getDb();
  await db.execute("DELETE FROM settings WHERE key LIKE 'saison.%'");
});
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  await refuserEcritures(false);
});

const sql = async (query: string) => (await getDb()).execute(query);

/** Makes the database refuse every write of "saison.fetes", as a full disk or a lock would. */
async function refuserEcritures(refuser: boolean) {
  await sql('DROP TRIGGER IF EXISTS refus_fetes_insert');
  await sql('DROP TRIGGER IF EXISTS refus_fetes_update');
  if (!refuser) return;
  for (const quand of ['INSERT', 'UPDATE']) {
    await sql(
      `CREATE TRIGGER refus_fetes_${quand.toLowerCase()} BEFORE ${quand} ON settings WHEN NEW.key = 'saison.fetes' ` +
        "BEGIN SELECT RAISE(ABORT, 'écriture refusée'); END",
    );
  }
}

/** Today is this local day for `new Date()`; timers keep running. */
function aujourdhuiLe(annee: number, mois: number, jour: number) {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(annee, mois - 1, jour, 10, 30));
}

describe('stored choices', () => {
  it('stores compact JSON, merges over what was stored and drops unreadable entries', async () => {
    await setSettings('saison.fetes', '{"avent":"non","holi":"oui","lanternes":"peut-être"}');
    await setFeteChoix('nouvelle_annee', 'oui');
    expect(await getSettings('saison.fetes')).toBe('{"avent":"non","holi":"oui","nouvelle_annee":"oui"}');
    await setFetesChoix({ holi: 'non', avent: 'oui', poisson_avril: 'non' });
    expect(await loadFetesChoix()).toEqual({ avent: 'oui', holi: 'non', nouvelle_annee: 'oui', poisson_avril: 'non' });
  });

  it('keeps both of two changes made at once', async () => {
    await Promise.all([setFeteChoix('holi', 'oui'), setFeteChoix('avent', 'non'), setFeteDemandee('holi', 2026), setFeteDemandee('poisson_avril', 2027)]);
    expect(await loadFetesChoix()).toEqual({ holi: 'oui', avent: 'non' });
    expect(await loadFetesDemandees()).toEqual({ holi: 2026, poisson_avril: 2027 });
  });

  it('keeps the asked years apart from the choices, valid years only', async () => {
    await setSettings('saison.fetes_demandees', '{"a":2026,"b":1900,"c":3000,"d":2026.5,"e":"2026"}');
    expect(await loadFetesDemandees()).toEqual({ a: 2026 });
    await setFeteDemandee('holi', 2027);
    expect(await getSettings('saison.fetes_demandees')).toBe('{"a":2026,"holi":2027}');
    expect(await getSettings('saison.fetes')).toBeNull();
  });

  it('journals every write of the choices for sync, never the asked years', async () => {
    await sql(
      "INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) " +
        "VALUES ('dropbox', 'enc', 'device', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')",
    );
    _resetPairingActiveCache();
    try {
      await setFeteChoix('holi', 'oui');
      await setFetesChoix({ avent: 'non' });
      await setFeteDemandee('holi', 2026);
      const db = await getDb();
      const ops = await db.select<{ table_name: string; row_id: string; op: string; payload_json: string }>(
        'SELECT table_name, row_id, op, payload_json FROM sync_operations ORDER BY id',
      );
      expect(ops.map((o) => [o.table_name, o.row_id, o.op, JSON.parse(o.payload_json)])).toEqual([
        ['settings', 'saison.fetes', 'update', { key: 'saison.fetes', value: '{"holi":"oui"}' }],
        ['settings', 'saison.fetes', 'update', { key: 'saison.fetes', value: '{"holi":"oui","avent":"non"}' }],
      ]);
    } finally {
      for (const table of ['sync_operations', 'sync_row_state', 'cloud_credentials']) await sql(`DELETE FROM ${table}`);
      _resetPairingActiveCache();
    }
  });

  it('lets a refused write reach the caller and leaves the stored map as it was', async () => {
    await setFeteChoix('holi', 'oui');
    await refuserEcritures(true);
    await expect(setFeteChoix('avent', 'non')).rejects.toThrow(/écriture refusée/);
    expect(await loadFetesChoix()).toEqual({ holi: 'oui' });
  });
});

describe('season state of today', () => {
  it('resolves today with the stored choices', async () => {
    aujourdhuiLe(2026, 10, 26);
    const { result } = renderHook(() => useSaison());
    expect(result.current.pret).toBe(false);
    expect(result.current.resolveurFete('2026-10-26')).toBeNull();
    await waitFor(() => expect(result.current.pret).toBe(true));
    const etat = result.current;
    expect([etat.theme?.id, etat.nomTheme, etat.clinOeil, etat.finLe?.getDate()]).toEqual([
      'citrouilles',
      'citrouilles, et pas monstres',
      null,
      31,
    ]);
    expect(etat.palette).toEqual({ couleurs: ['#E07B39', '#6B4E8C', '#3B3242'], texte: 'clair' });
    expect(etat.actives.size).toBe(17);
    expect(Object.keys(etat)).toEqual([
      'theme', 'clinOeil', 'palette', 'clinOeilPorteLeBandeau', 'nomTheme', 'nomClinOeil', 'finLe', 'actives', 'pret', 'resolveurFete',
    ]);
    expect(['2026-10-25', '2026-10-24', '2026-08-15', '2026-10', '2026-02-30', 'demain'].map(etat.resolveurFete)).toEqual([
      'citrouilles',
      'feuilles_marrons',
      null,
      null,
      null,
      null,
    ]);
  });

  it('lets a special day with a palette carry the banner', async () => {
    await setSettings('saison.fetes', '{"bonhomme_de_neige":"oui"}');
    aujourdhuiLe(2026, 1, 18);
    const { result } = renderHook(() => useSaison());
    await waitFor(() => expect(result.current.pret).toBe(true));
    const etat = result.current;
    expect([etat.theme?.id, etat.clinOeil?.id, etat.nomClinOeil, etat.clinOeilPorteLeBandeau, etat.palette?.texte]).toEqual([
      'neige_glacons',
      'bonhomme_de_neige',
      'journée du bonhomme de neige',
      true,
      'sombre',
    ]);
  });

  it('celebrates nothing when the choices cannot be read', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await sql('ALTER TABLE settings RENAME TO settings_ailleurs');
    try {
      aujourdhuiLe(2026, 10, 26);
      const { result } = renderHook(() => useSaison());
      await waitFor(() => expect(result.current.pret).toBe(true));
      expect([result.current.theme, result.current.palette, result.current.actives.size]).toEqual([null, null, 0]);
      expect(result.current.resolveurFete('2026-10-26')).toBeNull();
      expect(warn).toHaveBeenCalledWith('[saison] special-day choices unreadable:', expect.anything());
    } finally {
      await sql('ALTER TABLE settings_ailleurs RENAME TO settings');
    }
  });
});

describe('my year section', () => {
  const compteur = () => document.querySelector('[data-compteur-actives]')!.textContent;
  const ligne = (id: string) => document.querySelector<HTMLLabelElement>(`[data-repere="${id}"]`)!;
  const caseDe = (id: string) => within(ligne(id)).getByRole<HTMLInputElement>('checkbox');

  async function afficher() {
    aujourdhuiLe(2026, 10, 10);
    render(
      <>
        <AppToaster />
        <MonAnneeSection />
      </>,
    );
    await waitFor(() => expect(screen.getByRole('button', { name: 'tout activer' })).toHaveProperty('disabled', false));
  }

  it('opens the current month, counts the defaults and stores a switched row', async () => {
    await afficher();
    expect(compteur()).toBe('17 / 36');
    expect(screen.getByRole('button', { name: /Octobre/ }).getAttribute('aria-expanded')).toBe('true');
    expect(screen.getByRole('button', { name: /Août/ }).textContent).toContain('0 / 1');
    expect(screen.getByRole('button', { name: /Octobre/ }).textContent).toContain('4 / 5');
    const gout = ligne('semaine_du_gout');
    expect(gout.textContent).toContain('la semaine du goût');
    expect(gout.textContent).toContain('propre à votre langue');

    fireEvent.click(caseDe('semaine_du_gout'));
    expect(caseDe('semaine_du_gout').checked).toBe(false);
    await waitFor(async () => expect(await loadFetesChoix()).toEqual({ semaine_du_gout: 'non' }));
    fireEvent.click(caseDe('journee_des_animaux'));
    await waitFor(async () => expect(await loadFetesChoix()).toEqual({ semaine_du_gout: 'non', journee_des_animaux: 'oui' }));
    expect(compteur()).toBe('17 / 36');
  });

  it('puts a refused switch back and says so', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    await afficher();
    await refuserEcritures(true);
    fireEvent.click(caseDe('citrouilles'));
    expect(caseDe('citrouilles').checked).toBe(false);
    await waitFor(() => expect(caseDe('citrouilles').checked).toBe(true));
    expect(logged).toHaveBeenCalledWith('[mon-annee] switch failed:', expect.anything());
    await screen.findByText("l'enregistrement n'a pas pu se faire.");
    expect(await getSettings('saison.fetes')).toBeNull();
  });

  it('switches every shown id off and on, and restores them all when refused', async () => {
    await setSettings('saison.fetes', '{"saint_patrick":"oui"}');
    await afficher();
    fireEvent.click(screen.getByRole('button', { name: 'tout désactiver' }));
    expect(compteur()).toBe('0 / 36');
    await screen.findByText("c'est enregistré.");
    // The toast shows once the write is done.
    const stored = await loadFetesChoix();
    expect(Object.keys(stored)).toHaveLength(37);
    // Landmarks of other languages keep their choice.
    expect([stored.saint_patrick, stored.journee_gentillesse, stored.avent]).toEqual(['oui', 'non', 'non']);

    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    await refuserEcritures(true);
    fireEvent.click(screen.getByRole('button', { name: 'tout activer' }));
    expect(compteur()).toBe('36 / 36');
    await waitFor(() => expect(compteur()).toBe('0 / 36'));
    expect(logged).toHaveBeenCalledWith('[mon-annee] switch all failed:', expect.anything());
  });

  it('shows the defaults when the stored choices cannot be read', async () => {
    await setSettings('saison.fetes', 'pas du json');
    await afficher();
    expect(compteur()).toBe('17 / 36');
  });
});
