// The today screen: its views, the first plan of the day, mood and regeneration, another idea
// with undo, the ratings, the activity sheet's verdicts, the next day's checklist and printing.
import type { Page } from '@playwright/test';
import { expect, openApp, sql, test, type Bridge } from './bridge';

// Monday 2 March 2026, 10:00 in Paris (the tests run with that time zone).
const AUJOURDHUI = '2026-03-02';
const MAINTENANT = new Date(`${AUJOURDHUI}T10:00:00`);

/** The same sequence of "random" numbers on every run: the engine's choices repeat. */
const seededRandom = () => {
  let s = 20260302;
  Math.random = () => {
    s = (s + 0x6d2b79f5) | 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
};

async function addChild(bridge: Bridge, prenom: string, jours: string[]): Promise<number> {
  await sql(
    bridge,
    'INSERT INTO enfants (prenom, date_naissance, jours_presence_json, date_creation) VALUES ($1, $2, $3, $4)',
    [prenom, '2023-05-10', JSON.stringify(jours), '2026-01-01T00:00:00.000Z'],
  );
  const [row] = await sql<{ id: number }>(bridge, 'SELECT id FROM enfants WHERE prenom = $1', [prenom]);
  return row.id;
}

async function openToday(page: Page, bridge: Bridge, path = '/'): Promise<void> {
  await page.clock.install({ time: MAINTENANT });
  await page.addInitScript(seededRandom);
  await sql(bridge, `INSERT INTO profil_am (id, prenom) VALUES (1, 'Marie') ON CONFLICT(id) DO UPDATE SET prenom = excluded.prenom`);
  await openApp(page, bridge, path);
}

/** Léa and Tom on Mondays, the default day; the day generated from the first-run view. */
async function readyDay(page: Page, bridge: Bridge): Promise<void> {
  await addChild(bridge, 'Léa', ['lundi', 'mardi']);
  await addChild(bridge, 'Tom', ['lundi']);
  await openToday(page, bridge);
  await page.getByRole('button', { name: 'générer mon planning du jour' }).click({ timeout: 30_000 });
  await expect(page.getByRole('button', { name: /^voir les détails de l'activité/ }).first()).toBeVisible();
  // Holi is a week away on that date: its yearly question comes in above the cards. Put off, it
  // stays away for the year and the cards stop moving under the pointer.
  await page.getByRole('region', { name: /^fêtez-vous holi/ }).getByRole('button', { name: 'plus tard' }).click();
  await expect(page.getByRole('region', { name: /^fêtez-vous/ })).toHaveCount(0);
}

const currentDay = async (bridge: Bridge) => {
  const rows = await sql<{ plages_json: string; contexte_json: string }>(
    bridge,
    'SELECT plages_json, contexte_json FROM planning WHERE date = $1 ORDER BY date_generation DESC, id DESC LIMIT 1',
    [AUJOURDHUI],
  );
  return rows[0] && { plages: JSON.parse(rows[0].plages_json) as Array<{ plageHoraireId: number; activite?: { titre: string } }>, contexte: rows[0].contexte_json };
};
const titres = (page: Page) => page.getByRole('button', { name: /^voir les détails de l'activité/ }).locator('h3').allTextContents();
const card = (page: Page, index: number) => page.getByRole('button', { name: /^voir les détails de l'activité/ }).nth(index);

test('no child today, then a missing day profile', async ({ page, bridge }) => {
  await addChild(bridge, 'Léa', ['mardi']);
  await openToday(page, bridge);
  await expect(page.getByText(/aucun enfant n'est prévu aujourd'hui/)).toBeVisible({ timeout: 30_000 });
  await expect(page.getByRole('heading', { name: 'bonjour Marie !' })).toBeVisible();
  await expect(page.getByTestId('badge-enfants')).toHaveText('0 enfant(s) prévu(s)');
  await expect(page.getByRole('heading', { name: 'préparer demain' })).toBeVisible();

  await addChild(bridge, 'Tom', ['lundi']);
  await page.getByRole('link', { name: 'aide' }).first().click();
  // The help page loads on demand: until it shows, a click on "aujourd'hui" goes nowhere.
  await expect(page.getByRole('heading', { level: 1, name: "aide & mode d'emploi" })).toBeVisible();
  await sql(bridge, 'DELETE FROM plages');
  await sql(bridge, 'DELETE FROM profils_journee');
  await page.getByRole('link', { name: "aujourd'hui" }).first().click();
  await expect(page.getByText("(aucun profil de journée n'est défini.)")).toBeVisible();
  expect(await sql(bridge, 'SELECT id FROM planning')).toHaveLength(0);
});

test('a day profile without any slot stores no day off and says where to add slots', async ({ page, bridge }) => {
  await addChild(bridge, 'Léa', ['lundi']);
  await openToday(page, bridge);
  await expect(page.getByRole('button', { name: 'générer mon planning du jour' })).toBeVisible({ timeout: 30_000 });
  await sql(bridge, 'DELETE FROM plages');
  await page.getByRole('button', { name: 'générer mon planning du jour' }).click();
  await expect(page.getByText(/ce profil de journée n'a aucune plage d'activité non protégée/)).toBeVisible();
  expect(await sql(bridge, 'SELECT id FROM planning')).toHaveLength(0);
});

test('the first plan, a mood change and a regeneration', async ({ page, bridge }) => {
  await readyDay(page, bridge);
  await expect(page.getByTestId('badge-enfants')).toHaveText('2 enfant(s) prévu(s)');
  await expect(page.getByTestId('badge-meteo')).toHaveText('météo indisponible');
  const premier = await currentDay(bridge);
  expect(premier.contexte).toBe('{"mood":"normal"}');
  expect(premier.plages.filter((p) => p.activite).length).toBeGreaterThan(0);
  await expect(page.getByRole('button', { name: 'tout va bien' })).toHaveAttribute('aria-pressed', 'true');

  // The current mood does nothing; another asks first, and cancelling keeps the day.
  await page.getByRole('button', { name: 'tout va bien' }).click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await page.getByRole('button', { name: 'fatigués' }).click();
  await expect(page.getByRole('dialog')).toContainText('passer en mode "fatigués" ?');
  await page.getByRole('button', { name: 'annuler' }).click();
  await page.getByRole('button', { name: 'fatigués' }).click();
  await page.getByRole('button', { name: 'oui, reconstruire' }).click();
  await expect(page.getByRole('button', { name: 'fatigués' })).toHaveAttribute('aria-pressed', 'true');
  expect((await currentDay(bridge)).contexte).toBe('{"mood":"fatigues"}');

  await page.getByRole('button', { name: "régénérer aujourd'hui" }).click();
  await page.getByRole('button', { name: 'oui, régénérer' }).click();
  await expect(page.getByText('journée régénérée.')).toBeVisible();
  // Regeneration keeps the mood; reopening the screen shows "tout va bien" again.
  expect((await currentDay(bridge)).contexte).toBe('{"mood":"fatigues"}');
  await page.reload();
  await expect(page.getByRole('button', { name: 'tout va bien' })).toHaveAttribute('aria-pressed', 'true', { timeout: 30_000 });
});

test('a day stored as a day off opens ready, with no slot card', async ({ page, bridge }) => {
  await addChild(bridge, 'Léa', ['lundi']);
  await sql(bridge, "INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES ($1, 1, '[]', '2026-03-01T10:00:00.000Z')", [AUJOURDHUI]);
  await openToday(page, bridge);
  await expect(page.getByRole('button', { name: 'tout va bien' })).toBeVisible({ timeout: 30_000 });
  await expect(page.getByRole('button', { name: /^voir les détails/ })).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'imprimer la journée' })).toBeVisible();
});

test('another idea then undo; the undo button goes after 10 seconds', async ({ page, bridge }) => {
  await readyDay(page, bridge);
  const avant = await titres(page);
  await card(page, 0).getByRole('button', { name: 'autre idée' }).click();
  const annuler = card(page, 0).getByRole('button', { name: 'annuler ce changement' });
  await expect(annuler).toBeVisible();
  const apres = await titres(page);
  expect(apres[0]).not.toBe(avant[0]);
  expect(apres.slice(1)).toEqual(avant.slice(1));
  expect((await currentDay(bridge)).plages.find((p) => p.activite)?.activite?.titre).toBe(apres[0]);

  await annuler.click();
  await expect(page.getByText('changement annulé.')).toBeVisible();
  expect(await titres(page)).toEqual(avant);
  expect((await currentDay(bridge)).plages.find((p) => p.activite)?.activite?.titre).toBe(avant[0]);

  await card(page, 0).getByRole('button', { name: 'autre idée' }).click();
  await expect(annuler).toBeVisible();
  await page.clock.runFor(9_000);
  await expect(annuler).toBeVisible();
  await page.clock.runFor(1_100);
  await expect(annuler).toHaveCount(0);
});

test('two swaps on two slots both stay, on screen and in the stored day', async ({ page, bridge }) => {
  await readyDay(page, bridge);
  const avant = await titres(page);
  // Both in the same turn, so the second starts while the first is still reading its context
  // (two mouse clicks from the test would share one pointer and could land on the same card).
  await page.evaluate(() => {
    const boutons = [...document.querySelectorAll('button')].filter((b) => b.textContent === 'autre idée');
    boutons[0].click();
    boutons[1].click();
  });
  await expect(page.getByRole('button', { name: 'annuler ce changement' })).toHaveCount(2);
  const apres = await titres(page);
  expect(apres[0]).not.toBe(avant[0]);
  expect(apres[1]).not.toBe(avant[1]);
  await expect
    .poll(async () => (await currentDay(bridge)).plages.flatMap((p) => (p.activite ? [p.activite.titre] : [])))
    .toEqual(apres);
});

test('a swap whose save fails stays on screen with a warning', async ({ page, bridge }) => {
  await readyDay(page, bridge);
  await sql(bridge, "CREATE TRIGGER refuse_planning BEFORE INSERT ON planning BEGIN SELECT RAISE(ABORT, 'refusé'); END");
  const stocke = await currentDay(bridge);
  const avant = await titres(page);
  await card(page, 0).getByRole('button', { name: 'autre idée' }).click();
  await expect(page.getByText("ce changement n'a pas pu être enregistré : il sera perdu en quittant cet écran.")).toBeVisible();
  expect((await titres(page))[0]).not.toBe(avant[0]);
  expect(await currentDay(bridge)).toEqual(stocke);
});

test('the rating picker closes on Escape and outside; a word typed across a reload stays whole', async ({ page, bridge }) => {
  await readyDay(page, bridge);
  const carte = card(page, 0);
  const lea = carte.getByRole('button', { name: 'noter Léa, non noté' });
  await lea.click();
  const picker = page.getByRole('dialog', { name: 'choisir la note' });
  await expect(picker).toBeVisible();
  await expect(picker.getByRole('button', { name: 'a adoré' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(picker).toHaveCount(0);
  await lea.click();
  await page.getByRole('heading', { name: 'bonjour Marie !' }).click();
  await expect(picker).toHaveCount(0);
  // The sheet never opened for these clicks.
  await expect(page.getByRole('dialog')).toHaveCount(0);

  await lea.click();
  await picker.getByRole('button', { name: 'a adoré' }).click();
  await expect(carte.getByRole('button', { name: 'noter Léa, actuellement adoré' })).toHaveAttribute('data-value', 'LOVED');

  // Léa's word: a commit fires half-way and the day's ratings are read again while she is still typing.
  await carte.getByRole('button', { name: '+ ajouter un mot pour Léa' }).click();
  const champ = carte.getByRole('textbox', { name: 'mot pour Léa sur cette activité' });
  await champ.pressSequentially('elle a ');
  await page.clock.runFor(600);
  await champ.pressSequentially('beaucoup ri');
  await expect.poll(async () => (await sql(bridge, 'SELECT note FROM ratings'))[0]?.note).toBe('elle a');
  // Time for the reload that follows that commit to reach the screen.
  await page.waitForTimeout(1000);
  await expect(champ).toHaveValue('elle a beaucoup ri');
  await page.clock.runFor(600);
  await champ.blur();
  await expect.poll(async () => (await sql(bridge, 'SELECT value, note FROM ratings'))).toEqual([{ value: 'LOVED', note: 'elle a beaucoup ri' }]);
  await expect(champ).toHaveValue('elle a beaucoup ri');
});

test('an evaluation is seen again when the sheet is reopened', async ({ page, bridge }) => {
  await readyDay(page, bridge);
  await card(page, 0).getByRole('button', { name: 'détails' }).click();
  const sheet = page.getByRole('dialog');
  await expect(sheet.getByText('comment ça s\'est passé ?')).toBeVisible();
  await sheet.getByRole('button', { name: 'bien passé' }).click();
  await expect(page.getByText('évaluation enregistrée. merci pour le retour !')).toBeVisible();
  await sheet.getByRole('button', { name: 'super réussi' }).click();
  await expect(sheet.getByRole('button', { name: 'super réussi' })).toHaveAttribute('aria-pressed', 'true');
  await sheet.getByText('fermer', { exact: true }).click();
  await card(page, 0).click();
  await expect(page.getByRole('dialog').getByRole('button', { name: 'super réussi' })).toHaveAttribute('aria-pressed', 'true');
  await expect(page.getByRole('dialog').getByRole('button', { name: 'bien passé' })).toHaveAttribute('aria-pressed', 'false');
  expect(await sql(bridge, 'SELECT evaluation FROM evaluations ORDER BY id')).toEqual([{ evaluation: 'bien' }, { evaluation: 'super' }]);
});

test('the next day: compose it, tick material across a reload, and print the day', async ({ page, bridge }) => {
  await readyDay(page, bridge);
  // One material linked to every activity of the catalogue: every day lists it.
  await sql(bridge, "INSERT INTO materiel (nom, themes_json, est_disponible, date_creation) VALUES ('Coussins', '[]', 1, 'x')");
  await sql(bridge, 'INSERT INTO activite_materiel_mapping (activite_id, materiel_id) SELECT id, (SELECT id FROM materiel) FROM activites');
  await page.reload();
  const section = page.getByTestId('preparer-demain');
  await expect(section.getByRole('heading', { name: 'préparer demain' })).toBeVisible({ timeout: 30_000 });
  await expect(section).toContainText('3 mars · 1 enfant(s) prévu(s)');
  await section.getByRole('button', { name: 'composer ce jour' }).click();
  await expect(page.getByText("c'est prêt ! voici le matériel à préparer.")).toBeVisible();
  await expect(section).toContainText('0/1 préparé');
  await section.getByRole('button', { name: 'marquer Coussins comme préparé' }).click();
  await expect(section).toContainText('tout est prêt ! ✨');
  await page.reload();
  await expect(page.getByTestId('preparer-demain').getByRole('button', { name: 'marquer Coussins comme non préparé' })).toHaveAttribute(
    'aria-pressed',
    'true',
    { timeout: 30_000 },
  );

  let imprime = 0;
  await page.exposeFunction('__printed', () => (imprime += 1));
  await page.evaluate(() => {
    window.print = () => (window as unknown as { __printed: () => void }).__printed();
  });
  await page.getByRole('button', { name: 'imprimer la journée' }).click();
  await expect.poll(() => imprime).toBe(1);

  await page.emulateMedia({ media: 'print' });
  await expect(page.getByRole('button', { name: 'tout va bien' })).toBeHidden();
  await expect(page.getByTestId('preparer-demain')).toBeHidden();
  await expect(page.getByRole('button', { name: 'imprimer la journée' })).toBeHidden();
  await expect(page.locator('[data-app-sidebar]')).toBeHidden();
  await expect(card(page, 0)).toBeVisible();
  await expect(card(page, 0).getByRole('button', { name: 'autre idée' })).toBeHidden();
  await expect(page.getByTestId('grille-materiel-impression')).toContainText('matériel à préparer (1)');
  const bordure = await page.locator('.printable-card').first().evaluate((el) => getComputedStyle(el).borderTopStyle);
  expect(bordure).toBe('solid');
  await page.emulateMedia({ media: 'screen' });
  await expect(page.getByTestId('grille-materiel-impression')).toBeHidden();
});

test('the help articles on the day lead straight to this screen', async ({ page, bridge }) => {
  await addChild(bridge, 'Léa', ['lundi']);
  await openToday(page, bridge, '/aide');
  for (const article of ['generer-planning-jour', 'barre-humeur', 'autre-idee', 'evaluer-activite', 'regenerer-aujourdhui', 'imprimer-planning']) {
    await page.goto(`${bridge.url}/aide/${article}`);
    await page.getByRole('region', { name: 'aller directement à' }).getByRole('link', { name: "aujourd'hui" }).click();
    await expect(page.getByRole('button', { name: 'générer mon planning du jour' })).toBeVisible({ timeout: 30_000 });
  }
});

test("a child's report button opens that child's daily report with the day's activities", async ({ page, bridge }) => {
  await readyDay(page, bridge);
  const day = await currentDay(bridge);
  const activites = day.plages.filter((p) => p.activite).length;
  const section = page.locator('section', { has: page.getByRole('heading', { name: 'compte-rendu du jour' }) });
  await section.getByRole('button', { name: 'Tom' }).click();
  const dialog = page.getByRole('dialog', { name: 'compte-rendu du jour — Tom' });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByText(new RegExp(`\\b${activites} activité`))).toBeVisible();
  await dialog.press('Escape');
  await expect(dialog).toHaveCount(0);
});
