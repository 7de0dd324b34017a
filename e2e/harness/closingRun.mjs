// The real window's close as the window manager sends it, the program's end on SIGTERM or after
// kill -9, and the first window on a laptop's screen. Run by realwindow.smoke.mjs; each group of
// checks starts the program on a data folder of its own, as few times as the checks allow.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { drivenPrograms } from './processes.mjs';
import { freePort, waitFor, wd } from './webdriver.mjs';

const root = resolve(process.env.MB_ROOT ?? '.');
const binary = join(root, 'build/host/host/mira-bou');
const probe = join(root, 'build/host/tests/tools/mb-x11-probe');

/** A language's whole dictionary, from its files. */
function dictionary(lang) {
  const folder = join(root, 'data/i18n', lang);
  return Object.assign({}, ...readdirSync(folder).filter((f) => f.endsWith('.json')).map((f) => JSON.parse(readFileSync(join(folder, f), 'utf8'))));
}
const DICTIONARIES = { fr: dictionary('fr'), en: dictionary('en') };
function tr(lang, key) {
  const text = DICTIONARIES[lang][key];
  if (text === undefined) throw new Error(`no text ${key} in ${lang}`);
  return text;
}

/**
 * A fresh data folder and a WebDriver of its own on `display`: `start` starts the program,
 * `end(signal)` ends it the way given (a signal, or the window manager's close) and waits until it
 * has gone.
 */
async function programOn(display, label) {
  const home = mkdtempSync(join(tmpdir(), `mirabou-${label}-`));
  for (const d of ['config', 'data', 'cache']) mkdirSync(join(home, d));
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
  };
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  await waitFor(() => fetch(`${base}/status`).then((r) => r.ok));
  let session = null;
  const p = {
    env,
    home,
    async start() {
      const created = await wd(base, 'POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
      });
      session = `/session/${created.sessionId}`;
      await waitFor(async () => (await wd(base, 'GET', `${session}/title`)) === 'Mirabou');
    },
    exec: (script, args = []) => wd(base, 'POST', `${session}/execute/sync`, { script, args }),
    execAsync: (script, args = []) => wd(base, 'POST', `${session}/execute/async`, { script, args }),
    call: (method, path, body) => wd(base, method, `${session}${path}`, body),
    async sql(query, values = []) {
      const answer = await p.execAsync(
        'const done = arguments[arguments.length - 1]; const ipc = window.__MIRABOU_IPC__; const db = "sqlite:mirabou.db";' +
          'const [query, values] = arguments;' +
          'ipc.invoke("plugin:sql|load", { db }).then(() => ipc.invoke(/^\\s*select/i.test(query) ? "plugin:sql|select" : "plugin:sql|execute", { db, query, values }))' +
          '  .then((r) => done({ r }), (e) => done({ e: JSON.stringify(e) }));',
        [query, values],
      );
      if (answer.e) throw new Error(`sql: ${answer.e}`);
      return answer.r;
    },
    windowId: () =>
      waitFor(() => execFileSync(probe, ['find', 'Mirabou'], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split('\n')[0]),
    /** Ends the program: 'close' as the window manager's close button, else a signal; waits until it has gone. */
    async end(how) {
      if (how === 'close') execFileSync(probe, ['close', await p.windowId()], { env });
      else for (const pid of drivenPrograms(driver.pid)) process.kill(Number(pid), how);
      await waitFor(() => drivenPrograms(driver.pid).length === 0, 30000).catch(() => {
        throw new Error(`the program did not end after ${how}`);
      });
      await fetch(base + session, { method: 'DELETE' }).catch(() => {});
      session = null;
    },
    async stop() {
      if (session) await fetch(base + session, { method: 'DELETE' }).catch(() => {});
      await waitFor(() => drivenPrograms(driver.pid).length === 0, 30000).catch(() => {});
      driver.kill();
    },
  };
  return p;
}

// Page scripts. Elements come back to WebDriver as element references.
const CLICK_BUTTON =
  'const [text] = arguments; const shown = [...document.querySelectorAll("button")].filter((b) => b.getClientRects().length > 0);' +
  // The topmost dialog's buttons come last in the page.
  'const b = shown.reverse().find((b) => b.getAttribute("aria-label") === text || b.textContent.trim() === text || b.textContent.trim().startsWith(text));' +
  'if (!b) return false; b.click(); return true;';
const FIELD =
  'const [text] = arguments; const labels = [...document.querySelectorAll("label")].reverse();' +
  // A label may carry more than its text ("(optionnel)"): the exact one first.
  'const label = labels.find((l) => l.textContent.trim() === text) || labels.find((l) => l.textContent.trim().startsWith(text));' +
  'const field = label && (label.control || document.getElementById(label.htmlFor));' +
  // A form waiting for its saved text keeps its fields disabled: typing waits for them.
  'return field && field.getClientRects().length > 0 && !field.matches(":disabled") ? field : null;';
const QUESTION =
  'const [title, keep] = arguments; const d = [...document.querySelectorAll("[role=dialog]")].find((d) => d.querySelector("h2")?.textContent === title);' +
  'if (!d) return null; const a = document.activeElement; return { focused: a && a.textContent.trim(), keep: a && a.textContent.trim() === keep };';

const elementId = (ref) => Object.values(ref)[0];

async function goTo(p, path) {
  await p.exec('location.assign(arguments[0])', [`app://localhost${path}`]);
  await waitFor(() => p.exec("return document.readyState === 'complete' && !!document.querySelector('[data-app-main]')"));
}

async function field(p, label) {
  return elementId(await waitFor(() => p.exec(FIELD, [label])));
}

async function type(p, label, text) {
  const id = await field(p, label);
  await p.call('POST', `/element/${id}/value`, { text });
  return id;
}

async function click(p, text) {
  await waitFor(() => p.exec(CLICK_BUTTON, [text]));
}

/** The child's button in the today screen's daily report section. */
async function openReport(p, lang) {
  await waitFor(() =>
    p.exec(
      'const s = [...document.querySelectorAll("section")].find((s) => s.querySelector("h2")?.textContent.trim() === arguments[0]);' +
        'const b = s && [...s.querySelectorAll("button")].find((b) => b.textContent.trim() === "Léa"); if (!b) return false; b.click(); return true;',
      [tr(lang, 'aujourdhui.page.compte_rendu_titre')],
    ),
  40000);
}

/** Cancels the report: its draft goes with it. */
async function leaveReport(p, lang, childId) {
  await click(p, tr(lang, 'aujourdhui.crj.annuler'));
  await waitFor(async () => (await p.sql('SELECT count(*) AS n FROM settings WHERE key LIKE $1', [`compte_rendu.brouillon.${childId}.%`]))[0].n === 0);
}

/** Runs one step; a failure names it. */
async function step(name, fn) {
  try {
    return await fn();
  } catch (e) {
    throw new Error(`${name}: ${e.message}`, { cause: e });
  }
}

/** The dialogs and pages that hold typed content, each opened from its own page. */
const HOLDERS = [
  { what: 'the child form', path: '/enfants', open: ['enfants.liste.ajouter_enfant'], field: 'enfants.form.prenom' },
  { what: 'the material dialog', path: '/materiel', open: ['materiel.page.empty.cta', 'materiel.form.step1.skip.title'], field: 'materiel.form.name.label' },
  { what: 'the theme dialog', path: '/reglages/themes-materiel', open: ['reglages.themes.add_btn'], field: 'reglages.themes.form.label_label' },
  { what: 'the slot dialog', path: '/reglages/horaires', open: ['reglages.horaires.timeline.btn.add'], field: 'reglages.horaires.plage.nom.label' },
  { what: 'the ritual dialog', path: '/reglages/rituels', open: ['reglages.rituels.add_btn'], field: 'reglages.rituels.form.nom_label' },
  { what: 'the profile name dialog', path: '/reglages/horaires', open: ['reglages.horaires.selector.btn.new'], field: 'reglages.horaires.profilNameModal.nom.label' },
  { what: 'the daily report', path: '/', open: ['child'], field: 'aujourdhui.crj.changes' },
  { what: 'the profile page', path: '/reglages/profil', open: [], field: 'reglages.profil.activite.adresse.label' },
  { what: 'the e-mail page', path: '/reglages/email', open: [], field: 'reglages.email.from_email_label' },
];

/** A child present every day with today's plan made: the today screen shows its cards and its report button. */
async function settleToday(p) {
  await p.sql("INSERT OR REPLACE INTO settings (key, value) VALUES ('wizard_completed', 'true')");
  await p.sql(
    "INSERT INTO enfants (prenom, jours_presence_json, date_creation) VALUES ('Léa', $1, '2026-01-01T08:00:00.000Z')",
    [JSON.stringify(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi', 'dimanche'])],
  );
  const [{ id }] = await p.sql('SELECT max(id) AS id FROM enfants');
  await goTo(p, '/');
  await click(p, tr('fr', 'aujourdhui.empty.first-run.cta'));
  await waitFor(() => p.exec("return !!document.querySelector('button[aria-label^=\"noter Léa\"]')"));
  return id;
}

export async function closingChecks(check, display) {
  const p = await programOn(display, 'closing');
  try {
    await p.start();
    const childId = await settleToday(p);

    for (const lang of ['fr', 'en']) {
      await check(`in ${lang === 'fr' ? 'French' : 'English'}, the close button on each dialog or page holding typed text asks "${tr(lang, 'common.modal.discard.title')}", "${tr(lang, 'common.modal.discard.cancel')}" focused and keeping the text`, async () => {
        await p.exec('localStorage.setItem("mrbu-language", arguments[0])', [lang]);
        const failures = [];
        for (const h of HOLDERS) {
          try {
            await goTo(p, h.path);
            for (const key of h.open) await (key === 'child' ? openReport(p, lang) : click(p, tr(lang, key)));
            const label = tr(lang, h.field);
            const typed = `à garder ${lang}`;
            const id = await type(p, label, typed);
            execFileSync(probe, ['close', await p.windowId()], { env: p.env });
            const asked = await waitFor(() => p.exec(QUESTION, [tr(lang, 'common.modal.discard.title'), tr(lang, 'common.modal.discard.cancel')])).catch(() => null);
            if (!asked) throw new Error('no question');
            if (!asked.keep) throw new Error(`focus on ${JSON.stringify(asked.focused)}`);
            await p.exec('document.activeElement.click()');
            await waitFor(async () => (await p.exec(QUESTION, [tr(lang, 'common.modal.discard.title'), ''])) === null);
            const kept = await p.call('GET', `/element/${id}/property/value`);
            if (kept !== typed) throw new Error(`the field holds ${JSON.stringify(kept)}`);
            // The report keeps what was typed as a draft: cancelled, it starts empty next time.
            if (h.open.includes('child')) await leaveReport(p, lang, childId);
          } catch (e) {
            failures.push(`${h.what}: ${e.message}`);
          }
        }
        if (failures.length) throw new Error(failures.join('; '));
      });
    }
    await p.exec('localStorage.setItem("mrbu-language", "fr")');

    await check("the daily report's draft is back after kill -9", async () => {
      await goTo(p, '/');
      await openReport(p, 'fr');
      await type(p, tr('fr', 'aujourdhui.crj.changes'), '3 changes, RAS');
      const key = `compte_rendu.brouillon.${childId}.`;
      await waitFor(async () => (await p.sql('SELECT value FROM settings WHERE key LIKE $1', [`${key}%`]))[0]?.value.includes('3 changes, RAS'));
      await p.end('SIGKILL');
      await p.start();
      await goTo(p, '/');
      await openReport(p, 'fr');
      const id = await field(p, tr('fr', 'aujourdhui.crj.changes'));
      // The form shows at once and takes the draft when its read answers.
      let value;
      await waitFor(async () => (value = await p.call('GET', `/element/${id}/property/value`)) === '3 changes, RAS').catch(() => {
        throw new Error(`after the restart the field holds ${JSON.stringify(value)}`);
      });
      await leaveReport(p, 'fr', childId);
    });

    await check("SIGTERM right after typing in the child page and today's word: both are stored after the restart", async () => {
      await step('the child page', () => goTo(p, `/enfants/${childId}`));
      await step('typing', () => type(p, tr('fr', 'enfants.sections.allergies'), 'allergique au kiwi'));
      await step('SIGTERM', () => p.end('SIGTERM'));
      await step('the restart', () => p.start());
      const [child] = await p.sql('SELECT allergies FROM enfants WHERE id = $1', [childId]);
      if (child.allergies !== 'allergique au kiwi') throw new Error(`allergies ${JSON.stringify(child.allergies)}`);

      await goTo(p, '/');
      await step('rating', async () => {
        await waitFor(() => p.exec('const b = document.querySelector(\'button[aria-label^="noter Léa"]\'); if (!b) return false; b.click(); return true;'));
        await click(p, tr('fr', 'rating.value.loved'));
      });
      await step('the word', () => click(p, tr('fr', 'aujourdhui.rating.ajouter_mot')));
      const word = elementId(await waitFor(() => p.exec('return document.querySelector("textarea[aria-label=\'" + arguments[0] + "\'], input[aria-label=\'" + arguments[0] + "\']")', [tr('fr', 'rating.note.aria-label')])));
      await p.call('POST', `/element/${word}/value`, { text: 'a beaucoup ri' });
      await p.end('SIGTERM');
      await p.start();
      const notes = (await p.sql('SELECT note FROM ratings')).map((r) => r.note);
      if (!notes.includes('a beaucoup ri')) throw new Error(`notes ${JSON.stringify(notes)}`);
    });
  } finally {
    await p.stop();
  }
}

/** A virtual screen of the given size; answers its display name and the way to stop it. */
async function screenOf(width, height) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  let out = '';
  xvfb.stdio[3].on('data', (c) => (out += c));
  await waitFor(() => out.includes('\n'));
  return { display: `:${out.trim()}`, stop: () => xvfb.kill() };
}

/** Where an element lies on the screen, and the screen's size. */
const ON_SCREEN =
  'const [el] = arguments; const r = el.getBoundingClientRect();' +
  // Without a frame (no window manager) the page's origin is the window's.
  'const x = window.screenX + (window.outerWidth - window.innerWidth), y = window.screenY + (window.outerHeight - window.innerHeight);' +
  'return { left: x + r.left, top: y + r.top, right: x + r.right, bottom: y + r.bottom, sw: screen.width, sh: screen.height };';
const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= b.sw && b.bottom <= b.sh;

export async function screenChecks(check) {
  for (const [width, height] of [[1280, 800], [1366, 768]]) {
    await check(`on a ${width}×${height} screen the window fits, centred, the wizard's buttons and the material dialog's save button inside the screen; its size and place come back`, async () => {
      const screen = await screenOf(width, height);
      const p = await programOn(screen.display, `screen-${width}`);
      try {
        await p.start();
        const rect = await p.call('GET', '/window/rect');
        if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > width || rect.y + rect.height > height || rect.width > width * 0.9 + 1)
          throw new Error(`window ${JSON.stringify(rect)}`);
        if (Math.abs(rect.x - (width - rect.width) / 2) > 2) throw new Error(`not centred: ${JSON.stringify(rect)}`);
        // The wizard's first step: its "plus tard" and its start button.
        const buttons = await waitFor(() => p.exec('const b = [...document.querySelectorAll("button")]; return b.length >= 2 ? b : null;'));
        for (const b of buttons) {
          const box = await p.exec(ON_SCREEN, [b]);
          if (!inside(box)) throw new Error(`a wizard button lies outside: ${JSON.stringify(box)}`);
        }
        await click(p, tr('fr', 'wizard.skip'));
        await goTo(p, '/materiel');
        await click(p, tr('fr', 'materiel.page.empty.cta'));
        await click(p, tr('fr', 'materiel.form.step1.skip.title'));
        const save = await waitFor(() =>
          p.exec('return [...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent.trim() === arguments[0]) || null', [tr('fr', 'materiel.form.save')]),
        );
        const box = await p.exec(ON_SCREEN, [save]);
        if (!inside(box)) throw new Error(`the save button lies outside: ${JSON.stringify(box)}`);

        // The size and place she gives it are there again at the next start.
        const given = { x: 10, y: 20, width: 1100, height: 730 };
        await p.call('POST', '/window/rect', given);
        await waitFor(async () => JSON.stringify(await p.call('GET', '/window/rect')) === JSON.stringify(given)).catch(() => {});
        await p.exec('document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))');
        await p.end('close').catch(async () => p.end('SIGTERM'));
        await p.start();
        const again = await p.call('GET', '/window/rect');
        if (JSON.stringify(again) !== JSON.stringify(given)) throw new Error(`came back as ${JSON.stringify(again)}`);
      } finally {
        await p.stop();
        screen.stop();
      }
    });
  }
}
