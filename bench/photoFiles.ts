// Photo-like JPEG files for the benchmarks, written by bench/photo_fixture.cpp (built with the host).
import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';

const PHOTO_TOOL = join(resolve(process.env.MB_ROOT ?? process.cwd()), 'build/host/bench/bench_photo_fixture');

/** Writes one picture per file: 800 × 600 at quality 85 weighs about 190 KB, as a stored photo does. */
export function writePhotos(files: string[], width = 800, height = 600, quality = 85, seed = 1): void {
  for (let i = 0; i < files.length; i += 50) {
    execFileSync(PHOTO_TOOL, [String(width), String(height), String(quality), String(seed + i), ...files.slice(i, i + 50)]);
  }
}
