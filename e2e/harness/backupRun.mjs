// Backups and restores run by the real window, with the memory of all the program's processes
// sampled while they run, and the photo folders they are run on, generated.
import { randomBytes } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { treeRssMiB } from './processes.mjs';

/**
 * Fills `folder` with photo-sized files of bytes that do not compress, as JPEG files do not, to
 * `totalBytes` in all. Each file's bytes differ from every other's.
 */
export function writePhotoFolder(folder, totalBytes, photoBytes = 200_000) {
  mkdirSync(folder, { recursive: true });
  const pool = randomBytes(16 << 20);
  let written = 0;
  for (let i = 0; written < totalBytes; i++) {
    const size = Math.min(photoBytes, totalBytes - written);
    // A different slice of the pool for each file: more than a compressor's window apart.
    const start = (i * 65_537) % (pool.length - size);
    const bytes = Buffer.from(pool.subarray(start, start + size));
    bytes.writeUInt32LE(i, 0);
    writeFileSync(join(folder, `${String(i).padStart(6, '0')}.jpg`), bytes);
    written += size;
  }
}

/**
 * Runs a host command from the page of the WebDriver session and waits for its answer, sampling
 * the resident memory of every process below `driverPid` meanwhile. Answers the time it took, the
 * peak memory and the answer ({ok} or {err}).
 */
export async function runSampled(wd, base, session, driverPid, command, args) {
  const exec = (script, a = []) => wd(base, 'POST', `${session}/execute/sync`, { script, args: a });
  let peak = treeRssMiB(driverPid);
  const t0 = performance.now();
  await exec(
    'window.__mbRun = null; window.__MIRABOU_IPC__.invoke(arguments[0], arguments[1])' +
      '.then((ok) => { window.__mbRun = { ok }; }, (err) => { window.__mbRun = { err: JSON.stringify(err) }; });',
    [command, args],
  );
  let outcome = null;
  for (let turn = 0; !outcome; turn++) {
    await new Promise((r) => setTimeout(r, 100));
    peak = Math.max(peak, treeRssMiB(driverPid));
    // The page is asked now and then only: the sampling must not be what uses the memory.
    if (turn % 5 === 4) outcome = await exec('return window.__mbRun');
  }
  return { ms: performance.now() - t0, peak, outcome };
}
