// @vitest-environment jsdom
// The wizard's children step against the real database: a refused write reaches the user as a
// translated toast, and nothing typed or listed is lost.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { changeLanguage } from '../../app/i18n';
import { AppToaster } from '../../app/kit';
import { closeDb, getDb } from '../../db';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { StepEnfants } from './StepEnfants';
import type { WizardNav } from './steps';

let host: TestHost;
const nav: WizardNav = { busy: false, next: async () => {}, back: async () => {}, finish: async () => {} };
const sql = async (query: string) => (await getDb()).execute(query);

beforeAll(async () => {
  host = await startTestHost();
  changeLanguage('fr');
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  await sql('DELETE FROM enfants');
  await sql("INSERT INTO enfants (prenom, date_creation) VALUES ('Léo', '2026-01-05T08:00:00.000Z')");
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  await sql('DROP TRIGGER IF EXISTS refus_enfants');
});

/** Makes the database refuse `what` on the children, as a full disk or a lock would. */
const refuse = (what: 'INSERT' | 'DELETE') =>
  sql(`CREATE TRIGGER refus_enfants BEFORE ${what} ON enfants BEGIN SELECT RAISE(ABORT, 'écriture refusée'); END`);

function renderStep() {
  render(
    <>
      <StepEnfants nav={nav} />
      <AppToaster />
    </>,
  );
}

it('tells that a child was not deleted, and keeps it listed', async () => {
  renderStep();
  fireEvent.click(await screen.findByRole('button', { name: 'supprimer Léo' }));
  await refuse('DELETE');
  fireEvent.click(screen.getByRole('button', { name: /oui, supprimer/ }));
  expect(await screen.findByText("hmm, l'enfant n'a pas pu être supprimé. réessayez ?")).toBeTruthy();
  // The confirmation stays open over the list, which still shows the child.
  expect(screen.getByRole('button', { name: 'supprimer Léo', hidden: true })).toBeTruthy();
});

it('tells that a child was not added, and keeps the dialog open with what was typed', async () => {
  renderStep();
  await screen.findByRole('button', { name: 'supprimer Léo' });
  fireEvent.click(screen.getByRole('button', { name: /ajouter un enfant/ }));
  const dialog = await screen.findByRole('dialog');
  fireEvent.change(within(dialog).getByLabelText('prénom'), { target: { value: 'Zoé' } });
  await refuse('INSERT');
  fireEvent.click(within(dialog).getByRole('button', { name: /^ajouter$/ }));
  expect(await screen.findByText("hmm, l'enfant n'a pas pu être enregistré. réessayez ?")).toBeTruthy();
  expect((within(screen.getByRole('dialog')).getByLabelText('prénom') as HTMLInputElement).value).toBe('Zoé');
});
