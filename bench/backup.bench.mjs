// Benchmark of the backup archive in the real window, against the standard tools on the same
// folder and the same disk, measured in the same run:
//  - a backup of a data folder holding 1 GiB of photos, against `zip -r -0` of that folder, which
//    stores every file as it is (goal: at most 1.5x its time): pictures gain nothing from deflating,
//    so the backup stores them too and deflates the database only. The two run in turn, three times
//    each, and their medians are compared;
//  - the restore of that archive into a fresh data folder, against `unzip` of it (goal: at most 2x);
//  - for both, the peak resident memory of all the program's processes (window, web and network
//    processes) while it runs, against their memory at rest just before (goal: at most 1.3x).
// The photo folder is generated (MB_BENCH_BACKUP_MIB sets its size in MiB, 1024 by default) in
// build/bench-backup and removed afterwards. Needs a display (`xvfb-run -a`; `make bench`).
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, renameSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runSampled, writePhotoFolder } from '../e2e/harness/backupRun.mjs';
import { processTree, treeRssMiB } from '../e2e/harness/processes.mjs';
import { freePort, wd } from '../e2e/harness/webdriver.mjs';
import { fmt, interleaved, verdict } from './verdict.mjs';

const root = resolve(new URL('..', import.meta.url).pathname);
const program = join(root, 'build/host/host/mira-bou');
const work = join(root, 'build/bench-backup');
const photoMiB = Number(process.env.MB_BENCH_BACKUP_MIB ?? 1024);
const APP = 'fr.mirabou.desktop';
const DB = 'sqlite:mirabou.db';

function makeHome(name) {
  const home = join(work, name);
  for (const d of ['config', 'data', 'cache', 'Documents']) mkdirSync(join(home, d), { recursive: true });
  return home;
}

const seconds = (fn) => {
  const t0 = performance.now();
  fn();
  return (performance.now() - t0) / 1000;
};

// Runs `fn` with the program started by WebDriver on `home`, once its first screen shows.
async function withProgram(home, fn) {
  const port = await freePort();
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  try {
    for (let i = 0; i < 100 && !(await fetch(`${base}/status`).then((r) => r.ok, () => false)); i++)
      await new Promise((r) => setTimeout(r, 50));
    const s = await wd(base, 'POST', '/session', { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } } });
    const session = `/session/${s.sessionId}`;
    for (let i = 0; i < 300; i++) {
      const shown = await wd(base, 'POST', `${session}/execute/sync`, { script: "return document.querySelector('#root button') !== null", args: [] });
      if (shown) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    // At rest: the first screen settled.
    await new Promise((r) => setTimeout(r, 2000));
    const rest = treeRssMiB(driver.pid);
    const result = await fn((command, args) => runSampled(wd, base, session, driver.pid, command, args), rest);
    await fetch(base + session, { method: 'DELETE' });
    return result;
  } finally {
    const pids = [driver.pid, ...processTree(driver.pid).map((p) => p.pid)];
    driver.kill();
    for (let i = 0; i < 200 && pids.some((pid) => { try { process.kill(pid, 0); return true; } catch { return false; } }); i++)
      await new Promise((r) => setTimeout(r, 50));
  }
}

rmSync(work, { recursive: true, force: true });
const first = makeHome('first');
const photos = join(first, 'data', APP, 'photos');
console.log(`generating ${photoMiB} MiB of photos…`);
writePhotoFolder(photos, photoMiB << 20);

const BACKUP_RUNS = 3;
try {
  const backup = await withProgram(first, async (run, rest) => {
    const zipFile = join(first, 'Documents', 'zip.zip');
    const programFile = join(first, 'Documents', 'program.zip');
    let peak = rest;
    // The standard tool on the folder as the program sees it (its database included), each run
    // writing a new file as the program does.
    const { baseline, measured } = await interleaved(
      BACKUP_RUNS,
      () => {
        rmSync(zipFile, { force: true });
        return seconds(() => execFileSync('zip', ['-r', '-0', '-q', zipFile, join('data', APP, 'photos'), join('config', APP, 'mirabou.db')], { cwd: first })) * 1000;
      },
      async () => {
        rmSync(programFile, { force: true });
        const r = await run('plugin:sql|export_backup', { db: DB, path: programFile });
        if (!r.outcome.ok) throw new Error(`backup: ${JSON.stringify(r.outcome)}`);
        peak = Math.max(peak, r.peak);
        return r.ms;
      },
    );
    return { zipTime: baseline / 1000, time: measured / 1000, rest, peak };
  });
  console.log(`backup of ${photoMiB} MiB of photos (median of ${BACKUP_RUNS}, interleaved): program ${fmt(backup.time)} s, zip -r -0 ${fmt(backup.zipTime)} s, ratio ${verdict(backup.time / backup.zipTime, 1.5)}`);
  console.log(`  memory of all processes: ${Math.round(backup.rest)} MiB at rest, peak ${Math.round(backup.peak)} MiB, ratio ${verdict(backup.peak / backup.rest, 1.3)}`);
  rmSync(photos, { recursive: true });

  const second = makeHome('second');
  const archive = join(second, 'Documents', 'program.zip');
  renameSync(join(first, 'Documents', 'program.zip'), archive);
  const unzipTime = seconds(() => execFileSync('unzip', ['-q', archive, '-d', join(work, 'unzipped')]));
  rmSync(join(work, 'unzipped'), { recursive: true });
  const restore = await withProgram(second, async (run, rest) => {
    const r = await run('plugin:sql|restore_backup', { db: DB, path: archive });
    if (!r.outcome.ok) throw new Error(`restore: ${JSON.stringify(r.outcome)}`);
    return { time: r.ms / 1000, rest, peak: r.peak };
  });
  console.log(`restore into a fresh data folder: program ${fmt(restore.time)} s, unzip ${fmt(unzipTime)} s, ratio ${verdict(restore.time / unzipTime, 2)}`);
  console.log(`  memory of all processes: ${Math.round(restore.rest)} MiB at rest, peak ${Math.round(restore.peak)} MiB, ratio ${verdict(restore.peak / restore.rest, 1.3)}`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
