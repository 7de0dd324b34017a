// The material library end to end: adding in two steps, filters and the "cat" address parameter,
// editing and deleting with the photo file, the theme settings, AI suggestions against the
// service's stand-in, a synced row with a hostile photo path, the boot with an unreadable theme
// table, and one pass in English.
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { AI_SERVICE_TOKEN } from '../ui/ai/config';
import { SMALL_JPEG } from '../ui/test/pictures';
import { startFakeAiService, type FakeAiService } from '../ui/test/fakeAiService';
import { expect, openApp, sql, startBridge, test, type Bridge } from './bridge';

const localDir = (bridge: Bridge) => join(bridge.home, 'data', 'fr.mirabou.desktop');
const STORED_PHOTO = /^photos\/[0-9a-f-]{36}\.jpg$/;

interface Seed {
  nom: string;
  themes?: string[];
  categories?: string[];
  lieu?: string | null;
  photo_path?: string | null;
  date_creation?: string;
}

/** Inserts materials straight into the table, as a sync from the companion would. */
async function seed(bridge: Bridge, items: Seed[]) {
  for (const [i, m] of items.entries()) {
    await sql(
      bridge,
      `INSERT INTO materiel (nom, photo_path, themes_json, categories_json, lieu, date_creation)
       VALUES ($1, $2, $3, $4, $5, $6)`,
      [
        m.nom,
        m.photo_path ?? null,
        JSON.stringify(m.themes ?? []),
        JSON.stringify(m.categories ?? []),
        m.lieu ?? null,
        m.date_creation ?? `2026-01-${String(10 + i).padStart(2, '0')}T08:00:00.000Z`,
      ],
    );
  }
}

async function materiel(bridge: Bridge, nom: string) {
  const [row] = await sql(bridge, 'SELECT * FROM materiel WHERE nom = $1', [nom]);
  return row;
}

/** A small PNG drawn by the page. */
async function png(page: Page): Promise<Buffer> {
  const base64 = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 120;
    canvas.height = 90;
    const context = canvas.getContext('2d')!;
    context.fillStyle = '#3366cc';
    context.fillRect(10, 10, 100, 70);
    return canvas.toDataURL('image/png').split(',')[1];
  });
  return Buffer.from(base64, 'base64');
}

const cards = (page: Page) => page.getByRole('main').getByRole('listitem').getByRole('button');
/** A toggle chip (theme or place) by its exact text; family rows of the picker share some names. */
const chip = (scope: Page | Locator, name: string) =>
  scope.locator('button[aria-pressed]').filter({ hasText: new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}$`) });

test('a material is added in two steps with a picked photo, and another with a name only', async ({ page, bridge }) => {
  await openApp(page, bridge, '/materiel');
  await expect(page.getByRole('heading', { level: 1, name: 'mon matériel' })).toBeVisible();
  await expect(page.getByText('votre photothèque est vide.', { exact: false })).toBeVisible();
  await expect(page.getByPlaceholder('rechercher un objet par son nom')).toHaveCount(0);

  await page.getByRole('button', { name: 'ajouter mon premier objet' }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('ajouter du matériel (étape 1 sur 2)');
  await dialog.locator('input[type=file]').setInputFiles({ name: 'cubes.png', mimeType: 'image/png', buffer: await png(page) });
  await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('ajouter du matériel (étape 2 sur 2)');
  await expect(dialog.getByRole('img', { name: "aperçu de l'objet" })).toBeVisible();
  await expect(dialog.getByLabel("nom de l'objet")).toBeFocused();

  // Saving without a name says so and keeps the dialog.
  await dialog.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText("il manque le nom de l'objet.")).toBeVisible();

  await dialog.getByLabel("nom de l'objet").fill('  Cubes en bois ');
  await chip(dialog, 'motricité fine').click();
  await chip(dialog, 'langage').click();
  await expect(chip(dialog, 'langage')).toHaveAttribute('aria-pressed', 'true');
  await dialog.getByPlaceholder('rechercher une catégorie').fill('mousse');
  await expect(dialog.getByRole('button', { name: /motricité globale/, expanded: true })).toBeVisible();
  await dialog.getByRole('button', { name: 'cubes et modules en mousse' }).click();
  await expect(dialog.getByText('1 sélectionnée(s)')).toBeVisible();
  await dialog.getByLabel('âge minimum (mois)').fill('18');
  await chip(dialog, 'intérieur').click();
  await dialog.getByLabel('notes').fill('  à ranger dans la caisse bleue ');
  await dialog.getByRole('button', { name: 'enregistrer' }).click();

  await expect(page.getByText('Cubes en bois ajouté à votre matériel.')).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(page.getByText('1 objet disponible')).toBeVisible();
  const row = await materiel(bridge, 'Cubes en bois');
  expect(row).toMatchObject({
    themes_json: '["motricite_fine","langage"]',
    categories_json: '["cubes_modules_mousse"]',
    age_min_mois: 18,
    lieu: 'interieur',
    notes: 'à ranger dans la caisse bleue',
    est_disponible: 1,
  });
  expect(row.photo_path).toMatch(STORED_PHOTO);
  expect(existsSync(join(localDir(bridge), row.photo_path as string))).toBe(true);
  // The import made the thumbnail the card shows.
  await expect.poll(() => existsSync(join(localDir(bridge), (row.photo_path as string).replace('photos/', 'photos/thumbs/')))).toBe(true);
  const card = cards(page).first();
  await expect(card.getByRole('img', { name: 'Cubes en bois' })).toBeVisible();
  await expect(card.getByRole('img', { name: 'thème principal : motricité fine' })).toBeVisible();
  await expect(card.getByText('cubes et modules en mousse')).toBeVisible();

  await page.getByRole('button', { name: 'ajouter du matériel' }).click();
  await dialog.getByRole('button', { name: /sans photo, juste un nom/ }).click();
  await expect(dialog.getByRole('img', { name: "aperçu de l'objet" })).toHaveCount(0);
  // Back to the photo step and forward again keeps what was typed.
  await dialog.getByLabel("nom de l'objet").fill('Foulards');
  await dialog.getByRole('button', { name: '← précédent' }).click();
  await dialog.getByRole('button', { name: /sans photo, juste un nom/ }).click();
  await expect(dialog.getByLabel("nom de l'objet")).toHaveValue('Foulards');
  await dialog.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText('2 objets disponibles')).toBeVisible();
  expect(await materiel(bridge, 'Foulards')).toMatchObject({
    photo_path: null,
    themes_json: '[]',
    categories_json: '[]',
    age_min_mois: null,
    lieu: null,
    notes: null,
  });
  // Newest first; without a picture or a theme the card shows the default icon.
  await expect(cards(page).first().getByRole('img', { name: 'avatar — objet' })).toBeVisible();
});

test('filters by text, theme, place and categories; the categories live in the address', async ({ page, bridge }) => {
  await seed(bridge, [
    { nom: 'cubes en bois', themes: ['langage'], categories: ['cubes_modules_mousse'], lieu: 'interieur' },
    { nom: 'ballon', themes: ['musical'], categories: ['peinture'], lieu: 'exterieur' },
    { nom: 'tambourin', themes: ['musical', 'langage'], categories: ['peinture', 'dessin', 'modelage'], lieu: 'les_deux' },
    { nom: 'craies', themes: ['creatif'], categories: ['dessin'] },
  ]);
  await openApp(page, bridge, '/materiel');
  await expect(page.getByText('4 objets disponibles')).toBeVisible();
  const names = () => cards(page).locator('span.line-clamp-2').allInnerTexts();
  expect(await names()).toEqual(['craies', 'tambourin', 'ballon', 'cubes en bois']);
  // Three categories: the first one's label and (+2), the tooltip naming the three.
  const tambourin = cards(page).filter({ hasText: 'tambourin' });
  await expect(tambourin.getByText('peinture (gouache, doigts, aquarelle) (+2)')).toHaveAttribute(
    'title',
    'peinture (gouache, doigts, aquarelle), dessin (crayons, feutres, craies), modelage (argile, pâte, cire)',
  );

  await page.getByPlaceholder('rechercher un objet par son nom').fill('  CUBES ');
  await expect(page.getByText('1 objet trouvé')).toBeVisible();
  expect(await names()).toEqual(['cubes en bois']);
  await page.getByPlaceholder('rechercher un objet par son nom').fill('xylophone');
  await expect(page.getByText('aucun objet ne correspond à votre recherche.')).toBeVisible();
  await page.getByPlaceholder('rechercher un objet par son nom').fill('');

  await chip(page, 'intérieur').click();
  await expect.poll(names).toEqual(['tambourin', 'cubes en bois']);
  await chip(page, 'intérieur').click();
  await expect(chip(page, 'tous')).toHaveAttribute('aria-pressed', 'true');

  await chip(page, 'langage').click();
  await chip(page, 'musical').click();
  await expect.poll(names).toEqual(['tambourin', 'ballon', 'cubes en bois']);

  const historyLength = await page.evaluate(() => history.length);
  await page.getByRole('button', { name: /^catégories/ }).click();
  const picker = page.getByRole('dialog', { name: 'filtrer par catégorie' });
  await picker.getByRole('button', { name: /créatif/ }).click();
  await picker.getByRole('button', { name: 'peinture (gouache, doigts, aquarelle)' }).click();
  await picker.getByRole('button', { name: 'dessin (crayons, feutres, craies)' }).click();
  await expect(page).toHaveURL(/\?cat=peinture%2Cdessin$/);
  await picker.getByRole('button', { name: 'fermer' }).first().click();
  await expect.poll(names).toEqual(['tambourin', 'ballon']);
  await expect(page.getByText('2 objets trouvés')).toBeVisible();

  // "tous" clears themes, place and categories, not the search text.
  await page.getByPlaceholder('rechercher un objet par son nom').fill('a');
  await chip(page, 'tous').click();
  await expect(page).toHaveURL(/\/materiel$/);
  await expect(page.getByPlaceholder('rechercher un objet par son nom')).toHaveValue('a');
  await page.getByPlaceholder('rechercher un objet par son nom').fill('');

  // Opening with the parameter selects those categories; the cross clears them.
  await page.goto(`${bridge.url}/materiel?cat=peinture,,dessin`);
  await expect(page.getByText('3 objets trouvés')).toBeVisible();
  const before = await page.evaluate(() => history.length);
  await page.getByRole('button', { name: 'vider les catégories sélectionnées' }).click();
  await expect(page).toHaveURL(/\/materiel$/);
  await expect(page.getByText('4 objets disponibles')).toBeVisible();
  expect(await page.evaluate(() => history.length)).toBe(before);
  expect(before).toBe(historyLength + 1);
});

test('a material is edited, then deleted with its photo file', async ({ page, bridge }) => {
  const photo = 'photos/0b7f9e2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b.jpg';
  mkdirSync(join(localDir(bridge), 'photos'), { recursive: true });
  await openApp(page, bridge, '/');
  writeFileSync(join(localDir(bridge), photo), await (async () => {
    const base64 = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 40;
      canvas.height = 40;
      return canvas.toDataURL('image/jpeg').split(',')[1];
    });
    return Buffer.from(base64, 'base64');
  })());
  await seed(bridge, [{ nom: 'Pâte à sel', themes: ['creatif'], categories: ['modelage'], lieu: 'interieur', photo_path: photo }]);
  await page.goto(`${bridge.url}/materiel`);
  await cards(page).first().click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('modifier « Pâte à sel »');
  await expect(dialog.getByLabel("nom de l'objet")).toHaveValue('Pâte à sel');
  await expect(chip(dialog, 'créatif')).toHaveAttribute('aria-pressed', 'true');
  await dialog.getByLabel("nom de l'objet").fill('Pâte à modeler');
  await chip(dialog, 'extérieur').click();
  await dialog.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText('Pâte à modeler a bien été modifié.')).toBeVisible();
  const row = await materiel(bridge, 'Pâte à modeler');
  expect(row).toMatchObject({ lieu: 'exterieur', photo_path: photo, categories_json: '["modelage"]' });
  expect(row.date_modification).toMatch(/Z$/);

  await cards(page).first().click();
  await dialog.getByRole('button', { name: 'supprimer' }).click();
  const confirm = page.getByRole('dialog', { name: 'supprimer « Pâte à modeler » ?' });
  await expect(confirm.getByText('cette suppression est définitive.', { exact: false })).toBeVisible();
  await confirm.getByRole('button', { name: 'oui, supprimer' }).click();
  await expect(page.getByText('Pâte à modeler a été supprimé.')).toBeVisible();
  await expect(page.getByText('votre photothèque est vide.', { exact: false })).toBeVisible();
  expect(await sql(bridge, 'SELECT id FROM materiel')).toEqual([]);
  expect(existsSync(join(localDir(bridge), photo))).toBe(false);
});

test('themes are added, edited and deleted; the material page follows without a reload', async ({ page, bridge }) => {
  await openApp(page, bridge, '/reglages/themes-materiel');
  await expect(page.getByRole('heading', { level: 2, name: 'thèmes du matériel' })).toBeVisible();
  await expect(page.getByText('par défaut')).toHaveCount(9);
  await expect(page.getByText('éveil à la nature')).toBeVisible();

  await page.getByRole('button', { name: 'ajouter un thème' }).click();
  const form = page.getByRole('dialog', { name: 'ajouter un thème' });
  await expect(form.getByLabel('nom du thème')).toBeFocused();
  await expect(form.getByRole('button', { name: 'couleur #7BAE7F' })).toHaveAttribute('aria-pressed', 'true');
  await form.getByRole('button', { name: 'ajouter' }).click();
  await expect(page.getByText('il manque le nom du thème.')).toBeVisible();
  await form.getByLabel('nom du thème').fill("  Jeux d'eau ");
  await form.locator('input[type=color]').fill('#ef4444');
  await expect(form.getByRole('button', { name: 'couleur #EF4444' })).toHaveAttribute('aria-pressed', 'true');
  await form.getByRole('button', { name: 'emoji 🌈' }).click();
  await form.getByRole('button', { name: 'ajouter' }).click();
  await expect(page.getByText('thème ajouté.')).toBeVisible();
  const [created] = await sql(bridge, "SELECT * FROM themes_materiel WHERE id = 'jeux_d_eau'");
  expect(created).toMatchObject({ label: "Jeux d'eau", color: '#EF4444', emoji: '🌈', ordre: 10, est_personnel: 1 });

  // The material page shows it among the filters at once, reached without reloading.
  await seed(bridge, [
    { nom: 'arrosoir', themes: ['jeux_d_eau', 'nature'] },
    { nom: 'seau', themes: ['jeux_d_eau'] },
    { nom: 'pelle', themes: ['jeux_d_eau'] },
  ]);
  await page.getByRole('navigation', { name: 'navigation principale' }).getByRole('link', { name: 'mon matériel' }).click();
  await expect(chip(page, "Jeux d'eau")).toBeVisible();
  await expect(page.getByRole('img', { name: "thème principal : Jeux d'eau" })).toHaveCount(3);

  await page.goBack();
  const card = page.getByRole('listitem').filter({ hasText: "Jeux d'eau" });
  await card.getByRole('button', { name: 'modifier' }).click();
  const edit = page.getByRole('dialog', { name: 'modifier le thème' });
  await expect(edit.getByLabel('nom du thème')).toHaveValue("Jeux d'eau");
  await edit.getByLabel('nom du thème').fill('Eau');
  await edit.getByPlaceholder('ou collez votre propre emoji').fill('');
  await edit.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText('thème modifié.')).toBeVisible();
  expect((await sql(bridge, "SELECT label, emoji FROM themes_materiel WHERE id = 'jeux_d_eau'"))[0]).toEqual({
    label: 'Eau',
    emoji: '📦',
  });

  await page.getByRole('listitem').filter({ hasText: 'Eau' }).filter({ hasNotText: 'nature' })
    .getByRole('button', { name: 'supprimer' }).click();
  const confirm = page.getByRole('dialog', { name: 'supprimer « Eau » ?' });
  await expect(confirm.getByText('attention : 3 objet(s) de votre matériel utilisent encore ce thème.', { exact: false })).toBeVisible();
  await confirm.getByRole('button', { name: 'oui, supprimer' }).click();
  await expect(page.getByText('thème supprimé.')).toBeVisible();
  await expect(page.getByText('Eau', { exact: true })).toHaveCount(0);

  await page.getByRole('navigation', { name: 'navigation principale' }).getByRole('link', { name: 'mon matériel' }).click();
  await expect(chip(page, 'Eau')).toHaveCount(0);
  // The deleted theme was their first: no dot, and the default icon (the next theme does not step in).
  await expect(page.getByRole('img', { name: /^thème principal/ })).toHaveCount(0);
  await expect(page.getByRole('img', { name: 'avatar — objet' })).toHaveCount(3);
  expect((await materiel(bridge, 'arrosoir')).themes_json).toBe('["jeux_d_eau","nature"]');
});

test('a synced row with a hostile photo path shows its icon, sends nothing and deletes no file', async ({ page, bridge }) => {
  const keep = join(localDir(bridge), 'keep.txt');
  mkdirSync(join(localDir(bridge), 'photos'), { recursive: true });
  writeFileSync(keep, 'garder');
  await seed(bridge, [{ nom: 'Intrus', themes: ['musical'], photo_path: 'photos/../keep.txt' }]);
  await openApp(page, bridge, '/materiel');
  const card = cards(page).first();
  await expect(card.getByRole('img', { name: 'avatar — musical' })).toBeVisible();
  await expect(card.locator('img')).toHaveCount(0);
  await card.click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('button', { name: 'supprimer' }).click();
  await page.getByRole('button', { name: 'oui, supprimer' }).click();
  await expect(page.getByText('Intrus a été supprimé.')).toBeVisible();
  expect(existsSync(keep)).toBe(true);
});

test.describe('AI suggestions', () => {
  let service: FakeAiService;
  let bridge: Bridge;
  test.beforeEach(async () => {
    service = await startFakeAiService(AI_SERVICE_TOKEN);
    bridge = await startBridge(undefined, service.hostEnv);
  });
  test.afterEach(async () => {
    await bridge.invoke('keyring_clear_ai_key');
    await bridge.stop();
    await service.stop();
  });

  const answer = {
    themes: ['Motricité fine', 'Langage', 'jonglage'],
    age_min_mois: 72,
    lieu: 'Les deux',
    justification: 'Des cubes à empiler.',
    notes: 'Lavables.',
  };

  test('from the name and from the photo, with a stored key', async ({ page }) => {
    expect((await bridge.invoke('keyring_set_ai_key', { value: 'AIzaSyExampleKey123' })).err).toBeUndefined();
    await seed(bridge, [
      { nom: 'cubes', themes: ['musical'], categories: ['dessin'], photo_path: 'data:image/png;base64,iVBORw0KGgo=' },
      { nom: 'Intrus', photo_path: 'photos/../keep.txt' },
    ]);
    await openApp(page, bridge, '/materiel');
    await cards(page).filter({ hasText: 'cubes' }).click();
    const dialog = page.getByRole('dialog');
    await expect(dialog.getByText("l'ia identifie l'objet à partir de la photo", { exact: false })).toBeVisible();

    await service.script({ chat: JSON.stringify({ ...answer, nom: 'Ignoré' }) });
    await dialog.getByRole('button', { name: "suggérer d'après le nom" }).click();
    await expect(dialog.getByText('Des cubes à empiler. vous pouvez modifier ci-dessous.')).toBeVisible();
    await expect(dialog.getByLabel("nom de l'objet")).toHaveValue('cubes');
    await expect(chip(dialog, 'motricité fine')).toHaveAttribute('aria-pressed', 'true');
    await expect(chip(dialog, 'langage')).toHaveAttribute('aria-pressed', 'true');
    await expect(chip(dialog, 'musical')).toHaveAttribute('aria-pressed', 'false');
    await expect(dialog.getByLabel('âge minimum (mois)')).toHaveValue('60');
    await expect(chip(dialog, 'intérieur / extérieur')).toHaveAttribute('aria-pressed', 'true');
    await expect(dialog.getByLabel('notes')).toHaveValue('Lavables.');
    await expect(dialog.getByText('1 sélectionnée(s)')).toBeVisible();

    await service.script({ chat: JSON.stringify({ ...answer, age_min_mois: 0, lieu: 'Dehors', notes: null, nom: 'Cubes en bois' }) });
    await dialog.getByRole('button', { name: "suggérer d'après la photo" }).click();
    await expect(dialog.getByLabel("nom de l'objet")).toHaveValue('Cubes en bois');
    await expect(dialog.getByLabel('âge minimum (mois)')).toHaveValue('12');
    await expect(chip(dialog, 'intérieur / extérieur')).toHaveAttribute('aria-pressed', 'false');
    await expect(dialog.getByLabel('notes')).toHaveValue('Lavables.');
    const requests = await service.requests();
    expect(requests).toHaveLength(2);
    expect(JSON.parse(requests[1].body).messages[1].content[1].image_url.url).toBe('data:image/png;base64,iVBORw0KGgo=');

    // A failure shows the host's text and changes nothing.
    await service.script({ status: 500, body: 'panne', contentType: 'text/plain' });
    await dialog.getByRole('button', { name: "suggérer d'après le nom" }).click();
    await expect(page.getByText(/^pas de connexion à l'ia \(.+\)\. remplissez à la main\.$/)).toBeVisible();
    await expect(dialog.getByLabel("nom de l'objet")).toHaveValue('Cubes en bois');
    await dialog.getByRole('button', { name: 'annuler' }).click();

    // A stored path that is no picture is never read nor sent.
    await cards(page).filter({ hasText: 'Intrus' }).click();
    await service.reset();
    await dialog.getByRole('button', { name: "suggérer d'après la photo" }).click();
    await expect(page.getByText("pas de connexion à l'ia (photo illisible). remplissez à la main.")).toBeVisible();
    expect(await service.requests()).toHaveLength(0);
  });

  test('a material without a photo offers the name only; without a key only the configuration line', async ({ page }) => {
    await bridge.invoke('keyring_set_ai_key', { value: 'AIzaSyExampleKey123' });
    await openApp(page, bridge, '/materiel');
    await page.getByRole('button', { name: 'ajouter du matériel' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: /sans photo, juste un nom/ }).click();
    await expect(dialog.getByRole('button', { name: "suggérer d'après le nom" })).toBeDisabled();
    await expect(dialog.getByRole('button', { name: "suggérer d'après la photo" })).toHaveCount(0);
    await expect(dialog.getByText("l'ia propose des thèmes", { exact: false })).toBeVisible();
    await dialog.getByRole('button', { name: 'annuler' }).click();

    await bridge.invoke('keyring_clear_ai_key');
    await page.getByRole('button', { name: 'ajouter du matériel' }).click();
    await dialog.getByRole('button', { name: /sans photo, juste un nom/ }).click();
    await expect(dialog.getByText('configurez votre clé google ai studio dans réglages pour activer les suggestions ia.')).toBeVisible();
    await expect(dialog.getByRole('button', { name: /suggérer/ })).toHaveCount(0);
    expect(await service.requests()).toHaveLength(0);
  });
});

test('a theme table that cannot be read stops the boot on the error screen', async ({ page, bridge }) => {
  await sql(bridge, 'DROP TABLE themes_materiel');
  await openApp(page, bridge, '/materiel');
  await expect(page.getByRole('heading', { level: 1, name: "le programme n'a pas pu démarrer" })).toBeVisible();
  await expect(page.locator('pre')).toContainText('themes_materiel');
});

test.describe('in English', () => {
  test.use({ locale: 'en-GB' });

  test('the material page, dialog and theme settings speak English', async ({ page, bridge }) => {
    await seed(bridge, [{ nom: 'Blocks', themes: ['jeu_symbolique'], lieu: 'les_deux' }]);
    await openApp(page, bridge, '/materiel');
    await expect(page.getByRole('heading', { level: 1, name: 'my equipment' })).toBeVisible();
    await expect(page.getByText('1 object available')).toBeVisible();
    await expect(chip(page, 'pretend play / imitation')).toBeVisible();
    await cards(page).first().click();
    const dialog = page.getByRole('dialog');
    await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('edit ‘Blocks’');
    await expect(dialog.getByText('set up your google ai studio key in settings to turn on ai suggestions.')).toBeVisible();
    await dialog.getByRole('button', { name: 'cancel' }).click();

    await page.goto(`${bridge.url}/reglages/themes-materiel`);
    await expect(page.getByRole('heading', { level: 2, name: 'equipment themes' })).toBeVisible();
    await expect(page.getByText('gross motor skills')).toBeVisible();
    await expect(page.getByText('default', { exact: true })).toHaveCount(9);
  });
});

test('the help articles of these screens lead to them', async ({ page, bridge }) => {
  const cases: Array<[string, string, string]> = [
    ['themes-materiel', 'thèmes du matériel', 'thèmes du matériel'],
    ['filtrer-photo', 'mon matériel', 'mon matériel'],
  ];
  await openApp(page, bridge, '/aide');
  for (const [article, link, heading] of cases) {
    await page.goto(`${bridge.url}/aide/${article}`);
    await page.getByRole('region', { name: 'aller directement à' }).getByRole('link', { name: link }).first().click();
    await expect(page.getByRole('heading', { name: heading }).first()).toBeVisible();
    await expect(page.getByRole('heading', { name: "hum, cette page n'existe pas" })).toHaveCount(0);
  }
});

test('the material page with 300 items shows thumbnails as they scroll into view, and the full photo only once opened', async ({ page, bridge }) => {
  const photos = join(localDir(bridge), 'photos');
  mkdirSync(photos, { recursive: true });
  const uuids = Array.from({ length: 300 }, (_, i) => `${String(i).padStart(8, '0')}-0000-4000-8000-000000000000`);
  for (const uuid of uuids) writeFileSync(join(photos, `${uuid}.jpg`), Buffer.from(SMALL_JPEG, 'base64'));
  await sql(
    bridge,
    `WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n < 299)
     INSERT INTO materiel (nom, photo_path, themes_json, categories_json, date_creation)
     SELECT 'objet ' || n, 'photos/' || substr('00000000' || n, -8) || '-0000-4000-8000-000000000000.jpg', '[]', '[]',
            '2026-01-01T08:00:00.000Z' FROM k`,
  );
  // As the first start after an upgrade leaves them: every photo with its thumbnail.
  expect((await bridge.invoke('photo_thumbnails_missing')).ok).toEqual({ made: 300, failed: 0 });

  const pictures: string[] = [];
  page.on('request', (request) => {
    const path = new URL(request.url()).pathname;
    if (path.startsWith('/asset/')) pictures.push(decodeURIComponent(path.slice('/asset/'.length)));
  });
  const thumbnails = () => pictures.filter((p) => p.startsWith(`${photos}/thumbs/`));
  const fullSize = () => pictures.filter((p) => !p.startsWith(`${photos}/thumbs/`));

  await openApp(page, bridge, '/materiel');
  await expect(page.getByText('300 objets disponibles')).toBeVisible();
  await expect(cards(page).first().getByRole('img')).toBeVisible();
  await expect.poll(() => thumbnails().length).toBeGreaterThan(0);
  // Only the cards near the window have asked for their picture.
  expect(thumbnails().length).toBeLessThan(300);

  // Only the rows near the window are drawn: the end of the page draws the library's last card.
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  const last = page.getByRole('main').getByRole('listitem').and(page.locator('[aria-posinset="300"]')).getByRole('button');
  await last.scrollIntoViewIfNeeded();
  await expect(last.getByRole('img')).toBeVisible();
  const uuid = uuids[Number((await last.getByRole('img').getAttribute('alt'))!.replace('objet ', ''))];
  await expect.poll(() => thumbnails().some((p) => p.includes(uuid))).toBe(true);
  expect(fullSize()).toEqual([]);

  await last.click();
  await expect(page.getByRole('dialog').getByRole('img', { name: "aperçu de l'objet" })).toBeVisible();
  expect(fullSize()).toEqual([`${photos}/${uuid}.jpg`]);
});
