// Allergies end to end: the child form tells what the planner recognised in the allergies text,
// and the day editor's picker marks an activity that touches a present child's allergy and asks
// before placing it. In French and in English.
import type { Page } from '@playwright/test';
import { expect, openApp, sql, test, type Bridge } from './bridge';

const AUJOURDHUI = '2026-03-02';

interface Textes {
  ajouter: string;
  suivant: string;
  prenom: string;
  reconnues: string;
  inconnue: RegExp;
  premierPlanning: string;
  changer: RegExp;
  picker: string;
  rechercher: string;
  marque: string;
  confirmer: string;
  avertissement: string;
  placer: string;
  titre: string;
}

const FR: Textes = {
  ajouter: 'ajouter un enfant',
  suivant: 'suivant →',
  prenom: 'prénom',
  reconnues: 'le planning écartera : gluten, lait',
  inconnue: /^le planning ne reconnaît aucune allergie/,
  premierPlanning: 'générer mon premier planning',
  changer: /^(changer l'activité|ajouter une activité)$/,
  picker: 'choisir une activité',
  rechercher: 'rechercher',
  marque: 'allergie de Léa : gluten',
  confirmer: 'choisir cette activité',
  avertissement: 'attention aux allergies',
  placer: 'placer quand même',
  titre: 'Pâte à modeler libre',
};

const EN: Textes = {
  ajouter: 'add a child',
  suivant: 'next →',
  prenom: 'first name',
  reconnues: 'the planner will keep out: gluten, milk',
  inconnue: /^the planner recognises no allergy/,
  premierPlanning: 'generate my first plan',
  changer: /^(change activity|add an activity)$/,
  picker: 'choose an activity',
  rechercher: 'search',
  marque: "Léa's allergy: gluten",
  confirmer: 'choose this activity',
  avertissement: 'allergy warning',
  placer: 'place it anyway',
  titre: 'Free play with playdough',
};

async function formLine(page: Page, bridge: Bridge, x: Textes): Promise<void> {
  await openApp(page, bridge, '/enfants');
  await page.getByRole('button', { name: x.ajouter }).first().click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel(x.prenom).fill('Léa');
  await dialog.getByRole('button', { name: x.suivant }).click();
  const allergies = dialog.getByLabel('allergies');
  await expect(allergies).toHaveAccessibleDescription('');
  await allergies.fill('allergie au gluten, APLV');
  await expect(allergies).toHaveAccessibleDescription(x.reconnues);
  await allergies.fill('eczéma de contact');
  await expect(allergies).toHaveAccessibleDescription(x.inconnue);
}

/** Léa, 3 years old and allergic to gluten, expected Monday to Friday. */
async function seed(bridge: Bridge): Promise<void> {
  await sql(
    bridge,
    `INSERT INTO enfants (prenom, date_naissance, allergies, jours_presence_json, date_creation) VALUES ('Léa', '2023-01-10', 'maladie cœliaque', $1, $2)`,
    [JSON.stringify(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi']), '2026-01-01T00:00:00.000Z'],
  );
}

async function pickerWarning(page: Page, bridge: Bridge, x: Textes): Promise<void> {
  await page.clock.setFixedTime(new Date(`${AUJOURDHUI}T10:00:00`));
  await seed(bridge);
  await openApp(page, bridge, '/planning');
  await page.getByRole('button', { name: x.premierPlanning }).click({ timeout: 30_000 });
  await expect(page.getByTestId('jour-2026-03-03')).not.toContainText(/à planifier|to plan/);

  // No generated activity names gluten for Léa.
  const [plan] = await sql<{ plages_json: string }>(bridge, `SELECT plages_json FROM planning WHERE date = '2026-03-03'`);
  expect(plan.plages_json).not.toMatch(/farine|pâte|flour|dough/i);

  await page.getByTestId('jour-2026-03-03').click();
  const editor = page.getByRole('dialog');
  await editor.getByRole('button', { name: x.changer }).first().click();
  const picker = page.getByRole('dialog', { name: x.picker });
  await picker.getByLabel(x.rechercher).fill(x.titre);
  const entree = picker.getByRole('button').filter({ hasText: x.titre });
  await expect(entree).toContainText(x.marque);
  await entree.click();
  await picker.getByRole('button', { name: x.confirmer }).click();

  await expect(picker.getByRole('alert')).toContainText(x.avertissement);
  await picker.getByRole('button', { name: x.placer }).click();
  // The editor behind is hidden from the page's roles until the picker's closing animation ends.
  await expect(picker).toBeHidden();
  await expect(editor.getByText(x.titre, { exact: true })).toBeVisible();
}

test('the child form tells what the planner recognised in the allergies', async ({ page, bridge }) => {
  await formLine(page, bridge, FR);
});

test('the picker marks an activity touching a present child’s allergy and asks before placing it', async ({ page, bridge }) => {
  await pickerWarning(page, bridge, FR);
});

test.describe('in English', () => {
  test.use({ locale: 'en-GB' });

  test('the child form tells what the planner recognised in the allergies', async ({ page, bridge }) => {
    await formLine(page, bridge, EN);
  });

  test('the picker marks an activity touching a present child’s allergy and asks before placing it', async ({ page, bridge }) => {
    await pickerWarning(page, bridge, EN);
  });
});
