// The daily report's workflow against the real host: the form read from the saved report or the
// draft, an answer for an earlier opening dropped, then save → PDF → its path, and a sending that
// tells its failure parent by parent instead of rejecting.
import { existsSync } from 'node:fs';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db';
import { withTestHost } from '../test/testHost';
import { fontFileOnDisk } from '../test/pdfTools';
import { storeBrouillon } from './compteRenduBrouillon';
import { COMPTE_RENDU_VIDE, inputFromForm } from './compteRenduForm';
import { getCompteRenduJour, listComptesRendusJour, upsertCompteRenduJour } from './compteRenduJour';
import { registerReportFonts } from './compteRenduPdf';
import { createCompteRenduStore, type RapportDuJour } from './compteRenduStore';

// The fonts as files, where the program has them served.
registerReportFonts(fontFileOnDisk);

withTestHost();

const DATE = '2026-05-04';
const rapport: RapportDuJour = { enfantId: 7, enfantPrenom: 'Léa', amPrenom: 'Sophie', dateIso: DATE, activites: [], couleurSaison: null };

beforeEach(async () => {
  const db = await getDb();
  await db.execute('DELETE FROM comptes_rendus_jour');
  await storeBrouillon(7, DATE, '');
});

describe('report workflow', () => {
  it('opens on the draft typed beyond the saved report, and drops a read made for an earlier opening', async () => {
    await upsertCompteRenduJour(inputFromForm({ ...COMPTE_RENDU_VIDE, motLibre: 'enregistré' }, 7, DATE));
    await storeBrouillon(7, DATE, JSON.stringify({ ...COMPTE_RENDU_VIDE, motLibre: 'tapé ensuite' }));
    const store = createCompteRenduStore();

    store.getState().ouvrir();
    const late = store.getState().lire(7, DATE);
    store.getState().ouvrir();
    await late;
    expect(store.getState()).toMatchObject({ lecture: 'loading', form: COMPTE_RENDU_VIDE, brouillonRepris: false });

    await store.getState().lire(7, DATE);
    expect(store.getState()).toMatchObject({ lecture: 'ready', brouillonRepris: true });
    expect(store.getState().form.motLibre).toBe('tapé ensuite');
    expect(store.getState().formLu.motLibre).toBe('enregistré');
  });

  it('stores the form, writes the PDF into the child’s folder and records its path', async () => {
    const store = createCompteRenduStore();
    store.getState().ouvrir();
    await store.getState().lire(7, DATE);
    store.getState().modifier('motLibre', 'Une belle journée');

    const written = store.getState().generer(rapport);
    expect(store.getState().etape).toBe('generating');
    const result = await written;

    expect(result.kind).toBe('saved');
    const { filePath, etape } = store.getState();
    expect(etape).toBe('done');
    expect(filePath).toMatch(/compte-rendu-jour-2026-05-04\.pdf$/);
    expect(existsSync(filePath!)).toBe(true);
    expect((await getCompteRenduJour(7, DATE))?.motLibre).toBe('Une belle journée');
    expect(await listComptesRendusJour(7)).toEqual([{ date: DATE, filePath }]);
  });

  it('sends nothing without a PDF or an address, and tells a sending that cannot start parent by parent', async () => {
    const store = createCompteRenduStore();
    const mail = { to: ['marc@example.org', 'julie@example.org'], subject: 's', body: 'b', attachmentName: 'a.pdf', prenom: 'Léa' };
    expect(await store.getState().envoyer(mail)).toBeNull();

    store.getState().ouvrir();
    await store.getState().lire(7, DATE);
    await store.getState().generer(rapport);
    expect(await store.getState().envoyer({ ...mail, to: [] })).toBeNull();

    // No mail server is set up here: the sending is refused before any connection.
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const envoi = await store.getState().envoyer(mail);
    error.mockRestore();
    expect(envoi?.envoyes).toEqual([]);
    expect(envoi?.manques.map((m) => m.adresse)).toEqual(mail.to);
    expect(store.getState().envoi).toBe(envoi);
  });
});
