// Fails the build when the scripts the window reads before its first screen grow past their budget:
// the page's module script and the chunks it preloads (everything else loads when first used).
// Usage: node scripts/check-entry-size.mjs [dist folder]
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

/**
 * Bytes, uncompressed. About 0.44 MB today (React and its DOM, the French texts, the boot): room
 * for a few features, not for a library nor for a screen's code.
 */
export const ENTRY_BUDGET = 485_000;

/** The scripts `index.html` makes the window read at once, in the order it names them. */
export function firstScripts(html) {
  const tags = html.match(/<(script|link)\b[^>]*>/g) ?? [];
  const scripts = [];
  for (const tag of tags) {
    const isModule = tag.startsWith('<script') && /type="module"/.test(tag);
    const isPreload = tag.startsWith('<link') && /rel="modulepreload"/.test(tag);
    const ref = tag.match(/\b(?:src|href)="\/?([^"]+)"/);
    if ((isModule || isPreload) && ref) scripts.push(ref[1]);
  }
  return scripts;
}

function main() {
  const dist = process.argv[2] ?? 'build/ui-dist';
  const scripts = firstScripts(readFileSync(join(dist, 'index.html'), 'utf8'));
  if (scripts.length === 0) {
    console.error(`entry size: no module script found in ${join(dist, 'index.html')}`);
    process.exit(1);
  }
  const total = scripts.reduce((sum, file) => sum + statSync(join(dist, file)).size, 0);
  const kb = (n) => `${(n / 1000).toFixed(0)} kB`;
  const line = `entry scripts ${kb(total)} (${scripts.join(', ')}), budget ${kb(ENTRY_BUDGET)}`;
  if (total > ENTRY_BUDGET) {
    console.error(`${line}: over budget. Load what the first screen does not show on demand (lazyPage, import()).`);
    process.exit(1);
  }
  console.log(line);
}

if (import.meta.url === `file://${process.argv[1]}`) main();
