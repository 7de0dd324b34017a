// Adds up the suites' results and prints the closing line "N passed, N failed".
// A suite whose result file is missing counts as one failure: it did not run to the end.
import { readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
let passed = 0;
let failed = 0;
const read = (name) => (existsSync(join(dir, name)) ? readFileSync(join(dir, name), 'utf8') : null);

function suite(label, name, count) {
  const text = read(name);
  if (text === null) {
    console.log(`${label}: no result (counted as failed)`);
    failed += 1;
    return;
  }
  const [p, f] = count(text);
  console.log(`${label}: ${p} passed, ${f} failed`);
  passed += p;
  failed += f;
}

suite('host', 'ctest.xml', (xml) => {
  const cases = xml.match(/<testcase\b[^>]*>/g) ?? [];
  let p = 0;
  let f = 0;
  for (const c of cases) {
    if (/status="(run|pass|passed)"/.test(c)) p += 1;
    else if (/status="(notrun|disabled|skipped)"/.test(c)) continue;
    else f += 1;
  }
  return [p, f];
});
suite('layers and types', 'checks.json', (json) => {
  const r = JSON.parse(json);
  return [r.passed, r.failed];
});
suite('interface', 'vitest.json', (json) => {
  const r = JSON.parse(json);
  return [r.numPassedTests, r.numFailedTests + (r.success || r.numFailedTests ? 0 : 1)];
});
suite('end to end', 'playwright.json', (json) => {
  const s = JSON.parse(json).stats;
  return [s.expected + s.flaky, s.unexpected + (s.errors?.length ?? 0)];
});
suite('real window', 'realwindow.json', (json) => {
  const r = JSON.parse(json);
  return [r.passed, r.failed];
});

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
