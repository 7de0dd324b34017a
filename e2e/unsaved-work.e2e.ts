// Nothing typed is lost: every dialog holding typed content asks before Escape, a click outside or
// its close button throws it away (and closes at once when clean); the child page saves as she
// types; addresses mail cannot reach are refused where they are typed; the profile's bar never
// covers the field being typed in.
import type { Locator, Page } from '@playwright/test';
import { buildHarness } from './harness/build.mjs';
import { expect, openApp, sql, test, type Bridge } from './bridge';

let harness: string;
test.beforeAll(async () => {
  harness = await buildHarness('dailyReport');
});

// Without animations: on a loaded machine headless Chromium's animation clock was seen to stand
// still, so that a closed dialog waited for the end of its closing animation for ever.
test.beforeEach(async ({ page }) => {
  await page.addInitScript(() => {
    document.addEventListener('DOMContentLoaded', () => {
      const style = document.createElement('style');
      style.textContent = '*, ::before, ::after { animation: none !important; }';
      document.head.append(style);
    });
  });
});

async function insertChild(bridge: Bridge, columns: Record<string, unknown>): Promise<number> {
  const all = { jours_presence_json: '["lundi"]', date_creation: '2026-01-01T08:00:00.000Z', ...columns };
  const names = Object.keys(all);
  await sql(bridge, `INSERT INTO enfants (${names.join(', ')}) VALUES (${names.map((_, i) => `$${i + 1}`).join(', ')})`, Object.values(all));
  const [row] = await sql<{ id: number }>(bridge, 'SELECT max(id) AS id FROM enfants');
  return row.id;
}

interface DialogCase {
  dialog: string;
  /** Goes to the dialog's page once. */
  visit: (page: Page, bridge: Bridge) => Promise<void>;
  /** Opens the dialog (again) from that page, at the part holding `field`. */
  open: (page: Page) => Promise<void>;
  field: string;
}

const click = (name: string) => async (page: Page) => page.getByRole('button', { name, exact: true }).click();

const DIALOGS: DialogCase[] = [
  {
    dialog: 'ajouter un enfant (étape 2 sur 2)',
    visit: (page, bridge) => openApp(page, bridge, '/enfants'),
    open: async (page) => {
      await page.getByRole('button', { name: 'ajouter un enfant' }).click();
      await page.getByRole('dialog').getByRole('button', { name: 'suivant →' }).click();
    },
    field: 'allergies',
  },
  {
    dialog: 'ajouter du matériel (étape 2 sur 2)',
    visit: (page, bridge) => openApp(page, bridge, '/materiel'),
    open: async (page) => {
      await page.getByRole('button', { name: 'ajouter mon premier objet' }).click();
      await page.getByRole('dialog').getByRole('button', { name: /sans photo, juste un nom/ }).click();
    },
    field: "nom de l'objet",
  },
  {
    dialog: 'ajouter un thème',
    visit: (page, bridge) => openApp(page, bridge, '/reglages/themes-materiel'),
    open: click('ajouter un thème'),
    field: 'nom du thème',
  },
  {
    dialog: 'ajouter une plage',
    visit: (page, bridge) => openApp(page, bridge, '/reglages/horaires'),
    open: click('ajouter une plage'),
    field: 'nom de la plage',
  },
  {
    dialog: 'ajouter un rituel',
    visit: (page, bridge) => openApp(page, bridge, '/reglages/rituels'),
    open: click('ajouter un rituel'),
    field: 'nom du rituel',
  },
  {
    dialog: 'nouveau profil',
    visit: (page, bridge) => openApp(page, bridge, '/reglages/horaires'),
    open: click('nouveau profil'),
    field: 'nom du profil',
  },
  {
    dialog: 'compte-rendu du jour — Léa',
    visit: async (page, bridge) => {
      const id = await insertChild(bridge, { prenom: 'Léa' });
      await openApp(page, bridge);
      await page.evaluate(harness);
      await page.evaluate((enfantId) => {
        (window as unknown as { __reportOpen: () => void }).__reportOpen = () =>
          window.__reportHarness!.open({ enfantId, enfantPrenom: 'Léa', amPrenom: 'Nadia', dateIso: '2026-05-01', activites: [] });
      }, id);
    },
    open: (page) => page.evaluate(() => (window as unknown as { __reportOpen: () => void }).__reportOpen()),
    field: 'changes / couches',
  },
];

const WAYS: Array<[string, (page: Page, dialog: Locator) => Promise<void>]> = [
  ['Escape', (page) => page.keyboard.press('Escape')],
  // The dimmed background, away from the panel.
  ['a click outside', (page) => page.mouse.click(8, 8)],
  // The panel's own close button comes after its content.
  ['the close button', (_, dialog) => dialog.getByRole('button', { name: 'fermer' }).last().click()],
];

for (const c of DIALOGS) {
  test(`"${c.dialog}": clean, it closes at once; with typed content it asks, and "continuer" keeps what was typed`, async ({
    page,
    bridge,
  }) => {
    test.slow();
    await c.visit(page, bridge);
    const dialog = page.getByRole('dialog', { name: c.dialog });
    const question = page.getByRole('dialog', { name: 'abandonner vos modifications ?' });

    for (const [, close] of WAYS) {
      await c.open(page);
      await expect(dialog.getByLabel(c.field)).toBeVisible();
      // A dialog listens for clicks outside from the moment after it shows: asked again until heard
      // (and not once it has gone, which a loaded machine can take longer than a try to show).
      await expect(async () => {
        if (await dialog.isVisible()) await close(page, dialog);
        await expect(dialog).toBeHidden({ timeout: 2000 });
      }).toPass();
      await expect(question).toHaveCount(0);
    }

    await c.open(page);
    await dialog.getByLabel(c.field).fill('à garder');
    for (const [way, close] of WAYS) {
      await expect(async () => {
        if (!(await question.isVisible())) await close(page, dialog);
        await expect(question, way).toBeVisible({ timeout: 4000 });
      }).toPass();
      await question.getByRole('button', { name: 'continuer' }).click();
      await expect(question, way).toBeHidden();
      await expect(dialog.getByLabel(c.field), way).toHaveValue('à garder');
    }
    await page.keyboard.press('Escape');
    await question.getByRole('button', { name: 'abandonner' }).click();
    await expect(dialog).toBeHidden();
    await c.open(page);
    await expect(dialog.getByLabel(c.field)).toHaveValue('');
  });
}

test('the child page saves a field as it is typed, with a quiet "enregistré" mark', async ({ page, bridge }) => {
  const id = await insertChild(bridge, { prenom: 'Jade' });
  await openApp(page, bridge, `/enfants/${id}`);
  const allergies = page.getByLabel('allergies');
  await allergies.fill('allergique aux fraises');
  // Still in the field: the pause alone saves it.
  await expect(allergies).toBeFocused();
  await expect(page.getByRole('status').filter({ hasText: 'enregistré' })).toBeVisible();
  expect(await sql(bridge, 'SELECT allergies FROM enfants WHERE id = $1', [id])).toEqual([{ allergies: 'allergique aux fraises' }]);

  // Leaving for another page at once still saves what waits.
  await allergies.fill('allergique aux fraises et au kiwi');
  await page.getByRole('link', { name: "mes p'tits loups" }).first().click();
  await expect.poll(async () => (await sql(bridge, 'SELECT allergies FROM enfants WHERE id = $1', [id]))[0]).toEqual({
    allergies: 'allergique aux fraises et au kiwi',
  });
});

test('an address mail cannot reach is refused where it is typed', async ({ page, bridge }) => {
  const message = 'adresse email non valide';
  // The child form: the dialog stays, on the field, with its message; nothing is stored.
  await openApp(page, bridge, '/enfants');
  await page.getByRole('button', { name: 'ajouter un enfant' }).click();
  const form = page.getByRole('dialog');
  await form.getByLabel('prénom', { exact: true }).fill('Jade');
  await form.getByRole('button', { name: 'suivant →' }).click();
  const email = form.getByLabel('email').first();
  await email.fill('marc.martin@example');
  await form.getByRole('button', { name: 'enregistrer' }).click();
  await expect(email).toBeFocused();
  await expect(email).toHaveAttribute('aria-invalid', 'true');
  await expect(form.getByText(message, { exact: false })).toBeVisible();
  expect(await sql(bridge, 'SELECT count(*) AS n FROM enfants')).toEqual([{ n: 0 }]);
  await email.fill('marc.martin@example.fr');
  await form.getByRole('button', { name: 'enregistrer' }).click();
  await expect(form).toBeHidden();
  expect(await sql(bridge, 'SELECT parent1_email FROM enfants')).toEqual([{ parent1_email: 'marc.martin@example.fr' }]);

  // The child page: told once left, and the stored address stays the good one.
  const [{ id }] = await sql<{ id: number }>(bridge, 'SELECT id FROM enfants');
  await openApp(page, bridge, `/enfants/${id}`);
  await page.getByRole('button', { name: 'coordonnées des parents' }).click();
  const pageEmail = page.getByLabel('email').first();
  await pageEmail.fill('marc.martin@example');
  await pageEmail.blur();
  await expect(page.getByText(message, { exact: false })).toBeVisible();
  await page.waitForTimeout(1500);
  expect(await sql(bridge, 'SELECT parent1_email FROM enfants')).toEqual([{ parent1_email: 'marc.martin@example.fr' }]);

  // The e-mail settings: saving stops on the sender address.
  await openApp(page, bridge, '/reglages/email');
  const sender = page.getByLabel('votre adresse email');
  await sender.fill('marc.martin@example');
  // Told once left (the message then moves the buttons down).
  await sender.press('Tab');
  await expect(page.getByText(message, { exact: false })).toBeVisible();
  await page.getByRole('button', { name: 'enregistrer', exact: true }).click();
  await expect(sender).toBeFocused();
  expect(await sql(bridge, "SELECT count(*) AS n FROM settings WHERE key LIKE 'email.%'")).toEqual([{ n: 0 }]);
});

test('the unsaved-changes bar of the profile never covers the field being typed in', async ({ page, bridge }) => {
  for (const viewport of [
    { width: 1024, height: 720 },
    { width: 1280, height: 800 },
  ]) {
    await page.setViewportSize(viewport);
    await openApp(page, bridge, '/reglages/profil');
    const address = page.getByLabel("adresse d'exercice (optionnel)");
    await address.focus();
    // Brought to the window's bottom edge, where the bar appears with the first change.
    await address.evaluate((el) => el.scrollIntoView({ block: 'end' }));
    await page.keyboard.type('12 rue des Lilas');
    const bar = page.locator('[data-profil-save-bar]');
    await expect(bar).toBeVisible();
    await expect
      .poll(async () => {
        const [field, cover] = [await address.boundingBox(), await bar.boundingBox()];
        return field!.y + field!.height <= cover!.y;
      }, { message: `${viewport.width}×${viewport.height}` })
      .toBe(true);
    await page.getByRole('button', { name: 'annuler', exact: true }).click();
  }
});

test('the daily report keeps what is typed as a draft of that child and day: back after a reload, gone once she cancels', async ({
  page,
  bridge,
}) => {
  const id = await insertChild(bridge, { prenom: 'Léa' });
  const open = async () => {
    await openApp(page, bridge);
    await page.evaluate(harness);
    await page.evaluate(
      (enfantId) => window.__reportHarness!.open({ enfantId, enfantPrenom: 'Léa', amPrenom: 'Nadia', dateIso: '2026-05-01', activites: [] }),
      id,
    );
  };
  const draft = async () =>
    (await sql<{ value: string }>(bridge, 'SELECT value FROM settings WHERE key = $1', [`compte_rendu.brouillon.${id}.2026-05-01`]))[0]?.value;

  await open();
  const dialog = page.getByRole('dialog', { name: 'compte-rendu du jour — Léa' });
  await dialog.getByLabel('changes / couches').fill('3 changes');
  await dialog.getByRole('button', { name: 'a peu mangé' }).first().click();
  await expect.poll(async () => JSON.parse((await draft()) ?? '{}')).toMatchObject({ change: '3 changes', repasAppetit: 'peu' });

  // The page gone without a word (as in a crash): the dialog opens again on the draft, and says so.
  await open();
  await expect(dialog.getByLabel('changes / couches')).toHaveValue('3 changes');
  await expect(dialog.getByRole('button', { name: 'a peu mangé' }).first()).toHaveAttribute('aria-pressed', 'true');
  await expect(dialog.getByText('votre brouillon non terminé a été repris.')).toBeVisible();
  // One draft, for that child and day.
  expect(await sql(bridge, "SELECT count(*) AS n FROM settings WHERE key LIKE 'compte_rendu.brouillon.%'")).toEqual([{ n: 1 }]);

  await dialog.getByRole('button', { name: 'annuler' }).click();
  await expect(dialog).toBeHidden();
  await expect.poll(draft).toBeUndefined();
  await page.evaluate(
    (enfantId) => window.__reportHarness!.open({ enfantId, enfantPrenom: 'Léa', amPrenom: 'Nadia', dateIso: '2026-05-01', activites: [] }),
    id,
  );
  await expect(dialog.getByLabel('changes / couches')).toHaveValue('');
});
