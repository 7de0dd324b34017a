// Drives the real program window through WebKitGTK's WebDriver: the program starts, renders the
// embedded interface and answers a call through the WebKit script-message bridge.
// Writes {passed, failed} to the file named on the command line.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runSampled, writePhotoFolder } from './harness/backupRun.mjs';
import { closingChecks, screenChecks } from './harness/closingRun.mjs';
import { buildHarness } from './harness/build.mjs';
import { drivenPrograms, treeRssMiB } from './harness/processes.mjs';
import { freePort, waitFor, wd } from './harness/webdriver.mjs';

const resultFile = process.argv[2] ?? join(tmpdir(), 'realwindow.json');
const binary = resolve(process.env.MB_ROOT ?? '.', 'build/host/host/mira-bou');
const results = { passed: 0, failed: 0 };

async function check(name, fn) {
  try {
    await fn();
    results.passed += 1;
    console.log(`  ✓ ${name}`);
  } catch (e) {
    results.failed += 1;
    console.log(`  ✗ ${name}: ${e.message}`);
  }
}


const home = mkdtempSync(join(tmpdir(), 'mirabou-window-'));
for (const d of ['config', 'data', 'cache', 'Downloads']) mkdirSync(join(home, d));
// A photo where the photo route serves it, a picture elsewhere, and a download already there.
const localData = join(home, 'data', 'fr.mirabou.desktop');
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);
mkdirSync(join(localData, 'photos'), { recursive: true });
writeFileSync(join(localData, 'photos', 'p.png'), png);
writeFileSync(join(localData, 'secret.png'), png);
// Hostile files in the photos folder: a page and a drawing, both with scripts.
writeFileSync(join(localData, 'photos', 'evil.html'), '<html><body><script>window.top.__evil = 1</script></body></html>');
writeFileSync(
  join(localData, 'photos', 'evil.svg'),
  '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><script>window.top.__evil = 1</script></svg>',
);
writeFileSync(join(home, 'Downloads', 'report.pdf'), 'old');

// Whether the program's name on the session bus is still owned: the bus lets it go only once it
// has seen the program end. Without a session bus there is no name, only the lock file, which
// goes with the process.
function busNameHeld() {
  try {
    const answer = execFileSync(
      'gdbus',
      ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
        '--method', 'org.freedesktop.DBus.NameHasOwner', 'fr.mirabou.desktop'],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] },
    );
    return answer.includes('true');
  } catch {
    return false;
  }
}

const port = await freePort();
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') };
const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
const base = `http://127.0.0.1:${port}`;
let session;

// Ends the session and waits until its program is gone and its bus name free: a program started
// while the previous one is still ending would hand over to it and end, and the driver would wait
// for it for ever.
async function endSession(driverPid) {
  await fetch(base + session, { method: 'DELETE' });
  session = undefined;
  await waitFor(() => drivenPrograms(driverPid).length === 0 && !busNameHeld());
}

try {
  await waitFor(() => fetch(`${base}/status`).then((r) => r.ok));
  const created = await wd(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
    },
  });
  session = `/session/${created.sessionId}`;
  // A second start on the same fresh data folder while the first is still starting up.
  const second = spawn(binary, [], { env, stdio: 'ignore' });
  const secondEnd = new Promise((ok) => second.on('exit', (code) => ok(code)));

  await check('the window shows the embedded interface', async () => {
    await waitFor(async () => (await wd(base, 'GET', `${session}/title`)) === 'Mirabou');
    const url = await wd(base, 'GET', `${session}/url`);
    if (!url.startsWith('app://localhost/')) throw new Error(`unexpected address ${url}`);
    // A fresh data folder opens the first-run wizard (the boot succeeded); leaving it for later
    // shows the application's frame.
    await waitFor(() =>
      wd(base, 'POST', `${session}/execute/sync`, {
        script: "return document.querySelector('[role=progressbar]') !== null",
        args: [],
      }),
    );
    await wd(base, 'POST', `${session}/execute/sync`, {
      // The header's only button: "plus tard", in whatever language the window speaks.
      script: "document.querySelector('header button').click()",
      args: [],
    });
    await waitFor(() =>
      wd(base, 'POST', `${session}/execute/sync`, {
        script: "return document.querySelector('[data-app-sidebar]') !== null",
        args: [],
      }),
    );
    // The style sheet applies (served with its type): the page takes the background token.
    const background = await wd(base, 'POST', `${session}/execute/sync`, {
      script: 'return getComputedStyle(document.body).backgroundColor',
      args: [],
    });
    if (background !== 'rgb(250, 248, 245)') throw new Error(`page background ${background}`);
  });

  await check('a second start hands over to the running program and ends, leaving one window', async () => {
    const code = await Promise.race([secondEnd, new Promise((ok) => setTimeout(() => ok('still running'), 60_000))]);
    if (code !== 0) {
      second.kill();
      throw new Error(`second program: ${code}`);
    }
    if ((await wd(base, 'GET', `${session}/title`)) !== 'Mirabou') throw new Error('the first window is gone');
  });

  await check('a call makes the round trip through the WebKit bridge', async () => {
    const answer = await wd(base, 'POST', `${session}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1];' +
        "window.__MIRABOU_IPC__.invoke('nope', {}).then(() => done('resolved'), (e) => done(e));",
      args: [],
    });
    if (answer?.kind !== 'not_found' || answer?.detail !== 'Command nope not found')
      throw new Error(`answer was ${JSON.stringify(answer)}`);
  });

  await check('each screen of the menu reads its own script from app:// and shows', async () => {
    const exec = (script, args = []) => wd(base, 'POST', `${session}/execute/sync`, { script, args });
    const paths = await exec("return [...document.querySelectorAll('[data-app-sidebar] nav a')].map((a) => a.getAttribute('href'))");
    if (paths.length < 5) throw new Error(`menu entries ${JSON.stringify(paths)}`);
    for (const path of paths) {
      await exec("document.querySelector(`[data-app-sidebar] nav a[href='${arguments[0]}']`).click()", [path]);
      // Shown once the page's script has arrived: no loading line, and the page's own content.
      const shown = await waitFor(() =>
        exec(
          "const main = document.querySelector('[data-app-main]');" +
            "return location.pathname.startsWith(arguments[0]) && main && !main.querySelector('[data-page-loading]') &&" +
            " main.querySelector('h1, h2') ? main.textContent : null",
          [path],
        ),
      ).catch(() => null);
      if (!shown) throw new Error(`${path} did not show`);
      if (/Unexpected Application Error|n'existe pas/.test(shown)) throw new Error(`${path} shows ${shown.slice(0, 120)}`);
    }
  });

  await check('in app:// the page ciphers and derives keys, and the policy lets it reach each cloud host', async () => {
    const answer = await wd(base, 'POST', `${session}/execute/async`, {
      script: `
        const done = arguments[arguments.length - 1];
        (async () => {
          const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
          const iv = crypto.getRandomValues(new Uint8Array(12));
          const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode('bonjour'));
          const opened = new TextDecoder().decode(await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, key, sealed));
          const pin = await crypto.subtle.importKey('raw', new TextEncoder().encode('123456'), 'PBKDF2', false, ['deriveBits']);
          const bits = await crypto.subtle.deriveBits(
            { name: 'PBKDF2', hash: 'SHA-256', salt: new Uint8Array(16), iterations: 1000 }, pin, 256);
          const s = await window.__MIRABOU_IPC__.invoke('cloud_settings', {});
          const blocked = [];
          document.addEventListener('securitypolicyviolation', (e) => blocked.push(new URL(e.blockedURI).origin));
          // The last origin is not in the policy: it shows that a refusal would be seen.
          const origins = [s.googleTokenUrl, s.googleApiUrl, s.dropboxApiUrl, s.dropboxContentUrl, 'https://refused.invalid'];
          for (const origin of origins) {
            try {
              await fetch(origin + '/', { cache: 'no-store', signal: AbortSignal.timeout(4000) });
            } catch {
              // offline, the request itself fails; only a policy refusal counts here
            }
          }
          await new Promise((r) => setTimeout(r, 300));
          done({ opened, bits: bits.byteLength, blocked });
        })().catch((e) => done({ error: String(e) }));`,
      args: [],
    });
    if (answer.error) throw new Error(answer.error);
    if (answer.opened !== 'bonjour' || answer.bits !== 32) throw new Error(`cryptography: ${JSON.stringify(answer)}`);
    if (JSON.stringify(answer.blocked) !== JSON.stringify(['https://refused.invalid']))
      throw new Error(`policy refusals: ${JSON.stringify(answer.blocked)}`);
  });

  await check('a photo is shown through the photo route; a picture outside photos/ is refused', async () => {
    const answer = await wd(base, 'POST', `${session}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1];' +
        'const load = (p) => new Promise((ok) => { const i = new Image();' +
        "  i.onload = () => ok(i.naturalWidth); i.onerror = () => ok('refused');" +
        "  i.src = '/asset/' + encodeURIComponent(p); });" +
        'Promise.all([arguments[0], arguments[1]].map(load)).then(done);',
      args: [join(localData, 'photos', 'p.png'), join(localData, 'secret.png')],
    });
    if (JSON.stringify(answer) !== '[1,"refused"]') throw new Error(`answer was ${JSON.stringify(answer)}`);
  });

  await check('the photo route serves no page or drawing, and is never a page or a frame itself', async () => {
    const route = (name) => '/asset/' + encodeURIComponent(join(localData, 'photos', name));
    const answer = await wd(base, 'POST', `${session}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1]; const [png, html, svg] = arguments;' +
        'const status = (p) => fetch(p).then((r) => r.status + " " + r.headers.get("content-type") + " " +' +
        '  r.headers.get("content-security-policy") + " " + r.headers.get("x-content-type-options"), (e) => "failed");' +
        'const img = (p) => new Promise((ok) => { const i = new Image();' +
        "  i.onload = () => ok('shown'); i.onerror = () => ok('refused'); i.src = p; });" +
        'const frame = (p) => new Promise((ok) => { const f = document.createElement("iframe"); f.src = p;' +
        '  document.body.append(f); setTimeout(() => { let seen; try { seen = f.contentDocument && f.contentDocument.URL; }' +
        '  catch { seen = "cross"; } f.remove(); ok(String(seen)); }, 700); });' +
        'Promise.all([status(png), status(html), img(svg), frame(png), frame(html)])' +
        '  .then((all) => done(all.concat([String(window.__evil)])));',
      args: [route('p.png'), route('evil.html'), route('evil.svg')],
    });
    const [png200, html403, svg, framePng, frameHtml, evil] = answer;
    if (png200 !== "200 image/png default-src 'none'; sandbox nosniff") throw new Error(`picture answer ${png200}`);
    if (!html403.startsWith('403 ')) throw new Error(`page answer ${html403}`);
    if (svg !== 'refused') throw new Error(`drawing ${svg}`);
    for (const seen of [framePng, frameHtml])
      if (seen.includes('/asset/')) throw new Error(`a frame loaded ${seen}`);
    if (evil !== 'undefined') throw new Error('a hostile script ran');
    await wd(base, 'POST', `${session}/execute/sync`, {
      script: 'location.href = arguments[0]',
      args: [route('p.png')],
    });
    await new Promise((r) => setTimeout(r, 800));
    const url = await wd(base, 'GET', `${session}/url`);
    if (url.includes('/asset/')) throw new Error(`navigated to ${url}`);
  });

  await check('a frame inside the page gets no command answered, the page itself does', async () => {
    const answer = await wd(base, 'POST', `${session}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1];' +
        "const f = document.createElement('iframe'); document.body.append(f);" +
        'const h = f.contentWindow.webkit && f.contentWindow.webkit.messageHandlers.mirabou;' +
        "const fromFrame = h ? h.postMessage(JSON.stringify({ cmd: 'nope', args: {} })).then(String, String)" +
        "  : Promise.resolve('no handler');" +
        "const fromPage = window.__MIRABOU_IPC__.invoke('nope', {}).then(() => 'resolved', (e) => JSON.stringify(e));" +
        'Promise.all([fromFrame, fromPage]).then((all) => { f.remove(); done(all); });',
      args: [],
    });
    const [fromFrame, fromPage] = answer;
    if (!fromFrame.includes('bridge refused the call') && fromFrame !== 'no handler')
      throw new Error(`the frame was answered: ${fromFrame}`);
    if (fromPage !== JSON.stringify({ kind: 'not_found', detail: 'Command nope not found' }))
      throw new Error(`the page got ${fromPage}`);
  });

  await check('a Blob download is saved in Downloads without replacing a file', async () => {
    await wd(base, 'POST', `${session}/execute/sync`, {
      script:
        "const a = document.createElement('a');" +
        "a.href = URL.createObjectURL(new Blob(['%PDF-new'], { type: 'application/pdf' }));" +
        "a.download = 'report.pdf'; document.body.append(a); a.click(); a.remove();",
      args: [],
    });
    const saved = join(home, 'Downloads', 'report (1).pdf');
    await waitFor(() => existsSync(saved) && readFileSync(saved, 'utf8') === '%PDF-new');
    if (readFileSync(join(home, 'Downloads', 'report.pdf'), 'utf8') !== 'old') throw new Error('the old file was replaced');
    const url = await wd(base, 'GET', `${session}/url`);
    if (!url.startsWith('app://localhost/')) throw new Error(`navigated to ${url}`);
  });

  await check('navigation away from the app origin is refused', async () => {
    await wd(base, 'POST', `${session}/execute/sync`, { script: "location.href = 'file:///etc/hostname'", args: [] });
    await new Promise((r) => setTimeout(r, 800));
    const url = await wd(base, 'GET', `${session}/url`);
    if (!url.startsWith('app://localhost/')) throw new Error(`navigated to ${url}`);
  });

  await check('the camera dialog gets a video stream from the mock camera', async () => {
    const harness = await buildHarness('camera');
    await wd(base, 'POST', `${session}/execute/sync`, { script: harness, args: [] });
    const state = await waitFor(() =>
      wd(base, 'POST', `${session}/execute/sync`, {
        script:
          'const h = window.__cameraHarness; const s = h && h.streams[0];' +
          "const button = [...document.querySelectorAll('button')].find((b) => b.textContent === 'prendre la photo');" +
          'if (!s || !button || button.disabled) return null;' +
          'return s.getTracks().map((t) => t.kind + ":" + t.readyState).join(",");',
        args: [],
      }),
    );
    if (state !== 'video:live') throw new Error(`stream tracks ${state}`);
    // Under WebDriver, WebKit answers media permission requests itself, so the window's own
    // rule (video only, own origin) is covered by the host tests of that decision.
  });

  await check('a daily report rendered by the window is a PDF with its fonts embedded', async () => {
    // The program's own report module, loaded the way the program loads it (fonts from app://).
    const dist = resolve(process.env.MB_ROOT ?? '.', 'build/ui-dist/assets');
    const chunk = readdirSync(dist).find((f) => /^compteRenduPdf-.*\.js$/.test(f));
    if (!chunk) throw new Error('no report chunk in the build');
    const data = {
      enfantId: 1, enfantPrenom: 'Łucja', amPrenom: 'Nadia', dateIso: '2026-05-01', photos: [],
      activites: [{ titre: 'Peinture', ressenti: 'LOVED', note: 'a ri' }], inclureActivites: true,
      arrivee: '08:15', depart: '17:30', repasAppetit: 'moyen', repasNote: null, gouterAppetit: null, gouterNote: null,
      biberons: null, sieste: null, change: null, selles: null, humeur: 'calme', temperature: null, sante: null,
      motLibre: 'une belle journée', affaires: null, couleurSaison: null,
    };
    const answer = await wd(base, 'POST', `${session}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1];' +
        'import(arguments[0]).then((m) => m.renderDailyReportPdf(arguments[1])).then((bytes) => {' +
        "  let s = ''; for (const b of bytes) s += String.fromCharCode(b); done(btoa(s));" +
        "}, (e) => done('ERR ' + e));",
      args: [`/assets/${chunk}`, data],
    });
    if (answer.startsWith('ERR ')) throw new Error(answer);
    const file = join(home, 'report.pdf');
    writeFileSync(file, Buffer.from(answer, 'base64'));
    if (readFileSync(file).subarray(0, 5).toString() !== '%PDF-') throw new Error('not a PDF');
    const fonts = execFileSync('pdffonts', [file], { encoding: 'utf8' }).trim().split('\n').slice(2);
    const names = fonts.map((l) => l.split(/\s+/)[0].replace(/^[A-Z]{6}\+/, ''));
    for (const wanted of ['Caveat-SemiBold', 'NunitoSans-Regular', 'NunitoSans-SemiBold', 'Lora-Italic']) {
      if (!names.includes(wanted)) throw new Error(`${wanted} missing from ${names.join(', ')}`);
    }
    // Columns: name, type, encoding, emb, sub, uni…; every font is embedded.
    if (!fonts.every((l) => / yes +yes +yes +\d/.test(l))) throw new Error(`a font is not embedded:\n${fonts.join('\n')}`);
    const text = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
    if (!text.includes('Łucja') || !text.includes('arrivée 8h15')) throw new Error(`text: ${text}`);
  });

  await check('local storage survives a restart of the program', async () => {
    await wd(base, 'POST', `${session}/execute/sync`, { script: "localStorage.setItem('mrbu-smoke', 'kept')", args: [] });
    await endSession(driver.pid);
    const again = await wd(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    });
    session = `/session/${again.sessionId}`;
    const value = await waitFor(() =>
      wd(base, 'POST', `${session}/execute/sync`, { script: "return localStorage.getItem('mrbu-smoke')", args: [] }),
    );
    if (value !== 'kept') throw new Error(`read ${JSON.stringify(value)}`);
  });
  // The photo folder of the backup checks, generated; the benchmark runs the same on 1 GiB.
  const backupPhotos = 256 << 20;
  const documents = join(home, 'Documents');
  mkdirSync(documents, { recursive: true });
  const dataFolder = join(localData, 'photos');
  writePhotoFolder(dataFolder, backupPhotos);
  const generated = readdirSync(dataFolder).filter((n) => /^\d{6}\.jpg$/.test(n));

  await check('a backup of a 256 MiB photo folder completes, all the processes staying within 1.3x their memory at rest', async () => {
    await new Promise((r) => setTimeout(r, 1000));
    const rest = treeRssMiB(driver.pid);
    const archive = join(documents, 'sauvegarde.zip');
    const run = await runSampled(wd, base, session, driver.pid, 'plugin:sql|export_backup', { db: 'sqlite:mirabou.db', path: archive });
    if (!run.outcome.ok) throw new Error(`backup: ${JSON.stringify(run.outcome)}`);
    const ratio = run.peak / rest;
    console.log(`    backup in ${(run.ms / 1000).toFixed(1)} s; memory ${Math.round(rest)} MiB at rest, peak ${Math.round(run.peak)} MiB (${ratio.toFixed(2)}x)`);
    if (ratio > 1.3) throw new Error(`memory grew ${ratio.toFixed(2)}x`);
    const listed = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8', maxBuffer: 1 << 24 }).trim().split('\n');
    if (listed[0] !== 'mirabou.db' || listed.at(-1) !== 'manifest.json' || !listed.includes(`photos/${generated.at(-1)}`))
      throw new Error(`entries: ${listed.slice(0, 3).join(', ')} … ${listed.at(-1)}`);
    execFileSync('unzip', ['-tq', archive], { stdio: 'ignore' });
    rmSync(archive);
  });

  await check('kill -9 during a streamed backup leaves no archive under the chosen name', async () => {
    const archive = join(documents, 'interrompue.zip');
    writeFileSync(archive, 'an earlier archive');
    const exec = (script, a = []) => wd(base, 'POST', `${session}/execute/sync`, { script, args: a });
    await exec("window.__MIRABOU_IPC__.invoke('plugin:sql|export_backup', { db: 'sqlite:mirabou.db', path: arguments[0] }).catch(() => {})", [archive]);
    // Stored photos stream fast: the page asks without a pause until the first is in the archive,
    // which leaves the rest of the folder's streaming for the kill to land in.
    await waitFor(() =>
      wd(base, 'POST', `${session}/execute/async`, {
        script:
          'const done = arguments[arguments.length - 1]; const ipc = window.__MIRABOU_IPC__;' +
          'const ask = () => ipc.invoke("plugin:sql|backup_progress", {}).then(' +
          '  (s) => (s && s.step === "photos" && s.done >= 1 ? done(true) : ask()), () => ask());' +
          'ask();',
        args: [],
      }),
    );
    for (const pid of drivenPrograms(driver.pid)) process.kill(Number(pid), 'SIGKILL');
    await fetch(base + session, { method: 'DELETE' }).catch(() => {});
    session = undefined;
    await waitFor(() => drivenPrograms(driver.pid).length === 0 && !busNameHeld());
    if (readFileSync(archive, 'utf8') !== 'an earlier archive') throw new Error('the chosen name changed');
    const left = readdirSync(documents).filter((n) => n.includes('interrompue'));
    if (left.join() !== 'interrompue.zip') throw new Error(`left in the folder: ${left.join(', ')}`);
    rmSync(archive);
    const again = await wd(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    });
    session = `/session/${again.sessionId}`;
    await waitFor(async () => (await wd(base, 'GET', `${session}/title`)) === 'Mirabou');
  });
  for (const name of generated) rmSync(join(dataFolder, name));

  await check('what is typed in a child\'s allergies survives the window closed at once; the saved mark shows at 1024×720 and 1280×800', async () => {
    const run = (script) => wd(base, 'POST', `${session}/execute/sync`, { script, args: [] });
    const seeded = await wd(base, 'POST', `${session}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1]; const ipc = window.__MIRABOU_IPC__; const db = "sqlite:mirabou.db";' +
        'ipc.invoke("plugin:sql|load", { db })' +
        '  .then(() => ipc.invoke("plugin:sql|execute", { db, query: "INSERT INTO enfants (prenom, jours_presence_json, date_creation) VALUES (\'Jade\', \'[]\', \'x\')", values: [] }))' +
        '  .then(() => ipc.invoke("plugin:sql|select", { db, query: "SELECT max(id) AS id FROM enfants", values: [] }))' +
        '  .then((rows) => done(rows[0].id), (e) => done(JSON.stringify(e)));',
      args: [],
    });
    if (typeof seeded !== 'number') throw new Error(`seeding: ${seeded}`);
    const allergies = async () => {
      await run(`location.assign('app://localhost/enfants/${seeded}')`);
      const xpath = "//label[normalize-space()='allergies']/following::textarea[1]";
      const found = await waitFor(() => wd(base, 'POST', `${session}/element`, { using: 'xpath', value: xpath }));
      return Object.values(found)[0];
    };
    const field = await allergies();
    await wd(base, 'POST', `${session}/element/${field}/value`, { text: 'allergique aux fraises' });
    // The window's own close button, at once: the pause before the save is not over yet.
    const probe = resolve(process.env.MB_ROOT ?? '.', 'build/host/tests/tools/mb-x11-probe');
    const [windowId] = execFileSync(probe, ['find', 'Mirabou'], { env, encoding: 'utf8' }).trim().split('\n');
    execFileSync(probe, ['close', windowId], { env });
    // The program ends on its own once the page has saved: ending the session first would kill
    // it part way through, which no closing of the window does.
    await waitFor(() => drivenPrograms(driver.pid).length === 0);
    await endSession(driver.pid);
    const again = await wd(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    });
    session = `/session/${again.sessionId}`;
    const reopened = await allergies();
    const kept = await wd(base, 'GET', `${session}/element/${reopened}/property/value`);
    if (kept !== 'allergique aux fraises') throw new Error(`after the restart the field holds ${JSON.stringify(kept)}`);

    // The next check reads places in a window of the usual size: the size is put back after.
    const usual = await wd(base, 'GET', `${session}/window/rect`);
    for (const [width, height] of [[1024, 720], [1280, 800]]) {
      await wd(base, 'POST', `${session}/window/rect`, { width, height });
      await wd(base, 'POST', `${session}/element/${reopened}/value`, { text: ` ${width}` });
      const mark = await waitFor(async () => {
        const seen = await run(
          'const m = document.querySelector("[data-saved-mark=saved]"); if (!m) return null;' +
            'const r = m.getBoundingClientRect(); const f = document.activeElement.getBoundingClientRect();' +
            'return { top: r.top, bottom: r.bottom, right: r.right, fieldTop: f.top, w: innerWidth, h: innerHeight, text: m.textContent };',
        );
        return seen;
      }).catch(() => null);
      if (!mark) throw new Error(`no saved mark at ${width}×${height}`);
      if (mark.text.trim() !== 'enregistré') throw new Error(`mark reads ${JSON.stringify(mark.text)}`);
      // Beside the field's label, inside the window.
      if (mark.top < 0 || mark.bottom > mark.h || mark.right > mark.w || mark.bottom > mark.fieldTop + 1 || mark.fieldTop - mark.bottom > 40) {
        throw new Error(`mark out of place at ${width}×${height}: ${JSON.stringify(mark)}`);
      }
    }
    await wd(base, 'POST', `${session}/window/rect`, { width: usual.width, height: usual.height });
  });

  await check("the day's print button opens GTK's print dialog, which is then cancelled", async () => {
    // A child expected every day and today stored as a day off: the today screen is ready, with its footer.
    const stored = await wd(base, 'POST', `${session}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1]; const ipc = window.__MIRABOU_IPC__; const db = "sqlite:mirabou.db";' +
        'const d = new Date(); const p = (n) => String(n).padStart(2, "0");' +
        'const today = d.getFullYear() + "-" + p(d.getMonth() + 1) + "-" + p(d.getDate());' +
        'const run = (query, values) => ipc.invoke("plugin:sql|execute", { db, query, values });' +
        'ipc.invoke("plugin:sql|load", { db })' +
        '  .then(() => run("INSERT INTO profils_journee (nom, is_default) SELECT \'journée\', 1 WHERE NOT EXISTS (SELECT 1 FROM profils_journee)", []))' +
        '  .then(() => run("INSERT INTO enfants (prenom, jours_presence_json, date_creation) VALUES (\'Léa\', $1, \'x\')",' +
        '    [JSON.stringify(["lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"])]))' +
        '  .then(() => run("INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES ($1, 1, \'[]\', $2)", [today, d.toISOString()]))' +
        '  .then(() => done("stored"), (e) => done(JSON.stringify(e)));',
      args: [],
    });
    if (stored !== 'stored') throw new Error(`seeding: ${stored}`);
    await wd(base, 'POST', `${session}/execute/sync`, { script: "location.assign('app://localhost/')", args: [] });
    await waitFor(() =>
      wd(base, 'POST', `${session}/execute/sync`, { script: "return document.querySelector('svg.lucide-printer') !== null", args: [] }),
      30000,
    ).catch(async () => {
      const text = await wd(base, 'POST', `${session}/execute/sync`, { script: 'return document.body.innerText.slice(0, 300)', args: [] });
      throw new Error(`no print button on the day's screen: ${JSON.stringify(text)}`);
    });
    // WebKit prints only for the user's own gesture, and not in a window driven by WebDriver: the
    // button's place is read here, then the program starts again on its own and the display's
    // pointer clicks there.
    // The screen's parts (season banner, weather, next day) arrive one after another and move the
    // footer down: its place is read once it has stayed put for a second.
    const place = () =>
      wd(base, 'POST', `${session}/execute/sync`, {
        script:
          "const r = document.querySelector('svg.lucide-printer').closest('button').getBoundingClientRect();" +
          'return [Math.round(window.screenX + r.left + r.width / 2), Math.round(window.screenY + r.top + r.height / 2)];',
        args: [],
      });
    let [x, y] = await place();
    await waitFor(async () => {
      await new Promise((r) => setTimeout(r, 1000));
      const [nx, ny] = await place();
      const settled = nx === x && ny === y;
      [x, y] = [nx, ny];
      return settled;
    });
    const probe = resolve(process.env.MB_ROOT ?? '.', 'build/host/tests/tools/mb-x11-probe');
    const run = (args) =>
      new Promise((ok) => {
        const p = spawn(probe, args, { env });
        let out = '';
        p.stdout.on('data', (c) => (out += c));
        p.on('exit', (code) => ok({ code, out: out.trim() }));
      });
    const findDialog = async () => {
      for (const title of ['Print', 'Imprimer', 'Drucken', 'Imprimir']) {
        const r = await run(['find', title]);
        if (r.code === 0) return r.out.split('\n')[0];
      }
      return null;
    };
    await endSession(driver.pid);
    const alone = spawn(binary, [], { env, stdio: 'ignore' });
    const dialog = await waitFor(async () => {
      await run(['click', String(x), String(y)]);
      await new Promise((r) => setTimeout(r, 500));
      return findDialog();
    }).catch(async () => {
      const failShot = resolve(process.env.MB_ROOT ?? '.', 'build/test-output/realwindow-print-failure.png');
      mkdirSync(resolve(failShot, '..'), { recursive: true });
      await run(['shot', failShot]);
      alone.kill();
      const all = await run(['find', '']);
      throw new Error(`no print dialog among the windows: ${JSON.stringify(all.out)}`);
    });
    const shotFile = resolve(process.env.MB_ROOT ?? '.', 'build/test-output/realwindow-print-dialog.png');
    mkdirSync(resolve(shotFile, '..'), { recursive: true });
    const shot = await run(['shot', shotFile]);
    if (shot.code !== 0 || !existsSync(shotFile)) throw new Error('no screenshot of the display');
    console.log(`    screenshot of the print dialog: ${shotFile}`);
    await run(['key', dialog, 'Escape']);
    await waitFor(async () => (await findDialog()) === null);
    if (alone.exitCode !== null) throw new Error('the program ended with the dialog');
    const ended = new Promise((ok) => alone.on('exit', ok));
    alone.kill('SIGTERM');
    await ended;
  });

  // A user's folders as on a first start: the program makes its own folders, and Downloads too.
  const fresh = mkdtempSync(join(tmpdir(), 'mirabou-modes-'));
  for (const d of ['config', 'data', 'cache']) mkdirSync(join(fresh, d));
  const freshEnv = { ...env, HOME: fresh, XDG_CONFIG_HOME: join(fresh, 'config'), XDG_DATA_HOME: join(fresh, 'data'), XDG_CACHE_HOME: join(fresh, 'cache') };
  const probe = resolve(process.env.MB_ROOT ?? '.', 'build/host/tests/tools/mb-x11-probe');
  const findWindow = () => {
    try {
      return execFileSync(probe, ['find', 'Mirabou'], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split('\n')[0] || null;
    } catch {
      return null;
    }
  };

  await check('on a first start, after a forecast request and a download, every folder the program made is 0700 and every file 0600', async () => {
    const freshPort = await freePort();
    const freshDriver = spawn('WebKitWebDriver', [`--port=${freshPort}`], { env: freshEnv, stdio: 'ignore' });
    const freshBase = `http://127.0.0.1:${freshPort}`;
    try {
      await waitFor(() => fetch(`${freshBase}/status`).then((r) => r.ok));
      const created = await wd(freshBase, 'POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
      });
      const freshSession = `/session/${created.sessionId}`;
      await waitFor(async () => (await wd(freshBase, 'GET', `${freshSession}/title`)) === 'Mirabou');
      const done = await wd(freshBase, 'POST', `${freshSession}/execute/async`, {
        script: `
          const done = arguments[arguments.length - 1];
          (async () => {
            const s = await window.__MIRABOU_IPC__.invoke('weather_service_urls', {}).catch(() => null);
            const forecast = (s && s.forecast) || 'https://api.open-meteo.com';
            await fetch(forecast + '/v1/forecast?latitude=48.85&longitude=2.35&current=temperature_2m',
              { signal: AbortSignal.timeout(4000) }).catch(() => null);
            const a = document.createElement('a');
            a.href = URL.createObjectURL(new Blob(['%PDF-1'], { type: 'application/pdf' }));
            a.download = 'compte-rendu.pdf'; document.body.append(a); a.click(); a.remove();
            done('done');
          })();`,
        args: [],
      });
      if (done !== 'done') throw new Error(`page: ${done}`);
      await waitFor(() => existsSync(join(fresh, 'Downloads', 'compte-rendu.pdf')));
      await fetch(freshBase + freshSession, { method: 'DELETE' });
      await waitFor(() => drivenPrograms(freshDriver.pid).length === 0 && !busNameHeld());
    } finally {
      freshDriver.kill();
    }
    const open = [];
    const walk = (path) => {
      const mode = statSync(path).mode;
      const isDir = (mode & 0o170000) === 0o040000;
      const wanted = isDir ? 0o700 : 0o600;
      if ((mode & 0o777) !== wanted && (isDir || (mode & 0o170000) === 0o100000))
        open.push(`${path.slice(fresh.length)} ${(mode & 0o777).toString(8)}`);
      if (isDir) for (const name of readdirSync(path)) walk(join(path, name));
    };
    const roots = [join(fresh, 'config', 'fr.mirabou.desktop'), join(fresh, 'data', 'fr.mirabou.desktop'), join(fresh, 'cache', 'fr.mirabou.desktop'), join(fresh, 'Downloads')];
    for (const root of roots) {
      if (!existsSync(root)) throw new Error(`${root} was not made`);
      walk(root);
    }
    if (open.length > 0) throw new Error(`open to others: ${open.slice(0, 8).join(', ')}`);
  });

  await check('a start 100 ms after the close button, while the program is still closing, opens its own window once it has ended', async () => {
    // The closing program's page takes two seconds over its last saves, as a slow save would:
    // all that time the program is closing, its window still there.
    const created = await wd(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    });
    session = `/session/${created.sessionId}`;
    let later;
    try {
      await waitFor(async () => (await wd(base, 'GET', `${session}/title`)) === 'Mirabou');
      await wd(base, 'POST', `${session}/execute/sync`, {
        script: 'window.__MIRABOU_FLUSH__ = () => new Promise((r) => setTimeout(r, 2000))',
        args: [],
      });
      const windowId = await waitFor(findWindow);
      execFileSync(probe, ['close', windowId], { env });
      await new Promise((r) => setTimeout(r, 100));
      later = spawn(binary, [], { env, stdio: 'ignore' });
      await waitFor(() => drivenPrograms(driver.pid).length === 0).catch(() => {
        throw new Error('the closing program did not end');
      });
      await fetch(base + session, { method: 'DELETE' }).catch(() => {});
      session = undefined;
      await waitFor(() => later.exitCode === null && findWindow()).catch(() => {
        throw new Error(later.exitCode === null ? 'no window opened' : `the later start ended (${later.exitCode})`);
      });
    } finally {
      if (later && later.exitCode === null) {
        const ended = new Promise((ok) => later.on('exit', ok));
        later.kill('SIGTERM');
        await ended;
      }
      await waitFor(() => !busNameHeld()).catch(() => {});
    }
  });

  // The close as the window manager sends it, SIGTERM and kill -9, then the window on laptop
  // screens: programs of their own, on data folders of their own.
  await closingChecks(check, process.env.DISPLAY);
  await screenChecks(check);

} catch (e) {
  results.failed += 1;
  console.log(`  ✗ real window session: ${e.message}`);
} finally {
  if (session) await fetch(base + session, { method: 'DELETE' }).catch(() => {});
  driver.kill();
}
writeFileSync(resultFile, JSON.stringify(results));
console.log(`real window: ${results.passed} passed, ${results.failed} failed`);
process.exit(results.failed ? 1 : 0);
