// A group with a baby end to end: the plan names the baby kept apart from the activities of the
// older child, with her age and why, on the day card, in the day editor and on today's slot
// cards. In French and in German.
import type { Page } from '@playwright/test';
import { expect, openApp, sql, test, type Bridge } from './bridge';

// Monday 2 March 2026, 10:00 in Paris (the tests run with that time zone).
const AUJOURDHUI = '2026-03-02';

interface Textes {
  premierPlanning: string;
  carte: string;
  detail: RegExp;
}

const FR: Textes = {
  premierPlanning: 'générer mon premier planning',
  carte: 'à part : Lou',
  detail: /à part : Lou \(4 mois, motricité libre à côté\)/,
};

const DE: Textes = {
  premierPlanning: 'Meinen ersten Plan erstellen',
  carte: 'nicht dabei: Lou',
  detail: /macht nicht mit: Lou \(4 Monate, freie Bewegung daneben\)/,
};

/** Lou, 4 months old, and Jade, 3 years old, expected Monday to Friday. */
async function seed(bridge: Bridge): Promise<void> {
  const semaine = JSON.stringify(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi']);
  for (const [prenom, naissance] of [['Lou', '2025-11-01'], ['Jade', '2023-01-10']]) {
    await sql(bridge, 'INSERT INTO enfants (prenom, date_naissance, jours_presence_json, date_creation) VALUES ($1, $2, $3, $4)', [
      prenom,
      naissance,
      semaine,
      '2026-01-01T00:00:00.000Z',
    ]);
  }
}

async function keptApart(page: Page, bridge: Bridge, x: Textes): Promise<void> {
  await page.clock.setFixedTime(new Date(`${AUJOURDHUI}T10:00:00`));
  await seed(bridge);
  await openApp(page, bridge, '/planning');
  await page.getByRole('button', { name: x.premierPlanning }).click({ timeout: 30_000 });

  // No activity of the catalogue is for a baby of 4 months: each one is planned for Jade alone.
  const carte = page.getByTestId('jour-2026-03-03');
  await expect(carte.getByTestId('jour-a-part')).toHaveText(x.carte, { timeout: 30_000 });
  await carte.click();
  const editeur = page.getByRole('dialog');
  const lignes = editeur.getByTestId('a-part');
  await expect(lignes.first()).toHaveText(x.detail);
  await expect(lignes).toHaveCount(3);
  await page.keyboard.press('Escape');
  await expect(editeur).toBeHidden();

  // Today's slot cards say the same.
  await openApp(page, bridge, '/');
  const cartes = page.getByTestId('a-part');
  // The screen reads the catalogue and the day's data before it shows the slots.
  await expect(cartes.first()).toHaveText(x.detail, { timeout: 30_000 });
  await expect(cartes).toHaveCount(3);
}

test('a baby too young for the activities is named as kept apart, with her age and why', async ({ page, bridge }) => {
  await keptApart(page, bridge, FR);
});

test.describe('in German', () => {
  test.use({ locale: 'de-DE' });

  test('a baby too young for the activities is named as kept apart, with her age and why', async ({ page, bridge }) => {
    await keptApart(page, bridge, DE);
  });
});
