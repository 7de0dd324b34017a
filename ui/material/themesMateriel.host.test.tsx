// @vitest-environment jsdom
// Deleting a material theme from the settings against the real host and database.
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { changeLanguage } from '../app/i18n';
import { AppToaster } from '../app/kit';
import { closeDb, getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import type { MaterielInput } from './materiel';
import { createMateriel } from './materielRepo';
import { useThemesMaterielStore } from './stores';
import { ThemesMateriel } from './ThemesMateriel';
import { createThemeMateriel, listThemesMateriel } from './themesRepo';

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
  await db.execute('DELETE FROM materiel');
  await db.execute('DELETE FROM themes_materiel WHERE est_personnel = 1');
  useThemesMaterielStore.setState({ themes: [], loaded: false });
});
afterEach(cleanup);

const objet = (themes: string[]): MaterielInput => ({
  nom: 'Bassine',
  photo_path: null,
  themes,
  age_min_mois: 12,
  lieu: 'interieur',
  notes: null,
});

/** The section with a theme "Eau" that two objects use; answers the theme's delete button. */
async function sectionAvecEau() {
  const eau = await createThemeMateriel({ label: 'Eau', color: '#0EA5E9', emoji: '💧' });
  await createMateriel(objet([eau.id]));
  await createMateriel(objet(['langage', eau.id]));
  render(
    <>
      <ThemesMateriel />
      <AppToaster />
    </>,
  );
  const carte = (await screen.findByText('Eau')).closest('li')!;
  return { eau, supprimer: within(carte).getByRole('button', { name: 'supprimer' }) };
}

describe('ThemesMateriel', () => {
  it('warns of the objects that use a theme before deleting it', async () => {
    const user = userEvent.setup();
    const { eau, supprimer } = await sectionAvecEau();
    await user.click(supprimer);
    const dialogue = await screen.findByRole('dialog');
    expect(dialogue.textContent).toContain('2 objet(s) de votre matériel utilisent encore ce thème');

    await user.click(within(dialogue).getByRole('button', { name: /supprimer/ }));
    await waitFor(async () => expect((await listThemesMateriel()).some((t) => t.id === eau.id)).toBe(false));
    // The list read again after the delete: a read still on its way would fill the next test's store.
    await waitFor(() => expect(screen.queryByText('Eau')).toBeNull());
  });

  it('offers no delete when the objects that use the theme cannot be counted', async () => {
    const user = userEvent.setup();
    const { eau, supprimer } = await sectionAvecEau();
    const db = await getDb();
    // The material table out of reach: the count fails while the themes still read.
    await db.execute('ALTER TABLE materiel RENAME TO materiel_ailleurs');
    try {
      await user.click(supprimer);
      expect(await screen.findByText(/nous n'avons pas pu vérifier quel matériel utilise ce thème/)).toBeTruthy();
      expect(screen.queryByRole('dialog')).toBeNull();
    } finally {
      await db.execute('ALTER TABLE materiel_ailleurs RENAME TO materiel');
    }
    expect((await listThemesMateriel()).some((t) => t.id === eau.id)).toBe(true);
  });
});
