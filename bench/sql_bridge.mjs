// Database benchmark: selects of 1 row and of 10,000 rows through the test bridge (the same
// dispatch, grant check and sql plugin as the window, over loopback HTTP), as ratios to the same
// selects run directly on SQLite in C++ (bench/sql_bench.cpp) and to the round trip of the
// cheapest real command (a select of the constant 1, answered by the SQL plugin's worker).
// The goal figure is the 10,000-row select through the plugin in process against a direct read
// writing the same JSON text (at most 3×). Also times the 27 migrations of a new database.
// Run after `make build` (`make bench` runs it):
//   node bench/sql_bridge.mjs
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { median, verdict } from './verdict.mjs';

const root = resolve(import.meta.dirname, '..');
const bridgeBinary = join(root, 'build/host/host/mira-bou-testbridge');
const benchBinary = join(root, 'build/host/bench/sql_bench');
const ADDRESS = 'sqlite:mirabou.db';
const ROWS = 10000;

const home = mkdtempSync(join(tmpdir(), 'mirabou-bench-'));
for (const d of ['config', 'data', 'cache']) mkdirSync(join(home, d));
const child = spawn(bridgeBinary, [], {
  env: {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
  },
  stdio: ['ignore', 'pipe', 'inherit'],
});
const [url, token] = await new Promise((ok, fail) => {
  let out = '';
  child.stdout.on('data', (chunk) => {
    out += chunk;
    const m = out.match(/^MIRABOU_BRIDGE (\S+) (\S+)$/m);
    if (m) ok([m[1], m[2]]);
  });
  child.on('exit', (code) => fail(new Error(`test bridge exited (${code})`)));
});

async function call(cmd, args = {}) {
  const r = await fetch(`${url}/__bridge/invoke`, {
    method: 'POST',
    headers: { 'X-Bridge-Token': token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ cmd, args }),
  });
  return r.json();
}

async function medianMs(runs, fn) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await fn();
    times.push(performance.now() - start);
  }
  return median(times);
}

const sql = async (cmd, query) => {
  const answer = await call(`plugin:sql|${cmd}`, { db: ADDRESS, query, values: [] });
  if ('err' in answer) throw new Error(JSON.stringify(answer.err));
  return answer.ok;
};

try {
  const loadMs = await medianMs(1, () => sql('load'));
  // Rows shaped like a catalogue entry: a few texts, integers and a real.
  await sql(
    'execute',
    `CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, titre TEXT, theme TEXT, age_min INTEGER, age_max INTEGER,
       duree REAL, notes TEXT, date_creation TEXT);
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS})
     INSERT INTO bench_rows SELECT i, 'Activité numéro ' || i, 'motricite_fine', i % 36, 36 + i % 24, i / 7.0,
       'Des notes un peu plus longues pour la ligne ' || i || ', comme celles d''une fiche.', '2024-05-01 10:00:00'
     FROM n;`,
  );
  // Warm up both paths, then measure them alternately so that drift hits both alike.
  const roundTrip = () => sql('select', 'SELECT 1');
  await medianMs(300, () => Promise.all([roundTrip(), sql('select', 'SELECT * FROM bench_rows WHERE id = 5000')]));
  let noop = Infinity;
  let one = Infinity;
  for (let round = 0; round < 3; round++) {
    noop = Math.min(noop, await medianMs(200, roundTrip));
    one = Math.min(one, await medianMs(200, () => sql('select', 'SELECT * FROM bench_rows WHERE id = 5000')));
  }
  const all = await medianMs(15, () => sql('select', 'SELECT * FROM bench_rows'));
  await sql('close');
  child.kill('SIGTERM');
  await new Promise((r) => child.once('exit', r));

  const base = JSON.parse(
    execFileSync(benchBinary, [join(home, 'config/fr.mirabou.desktop/mirabou.db')], { encoding: 'utf8' }),
  );
  const row = (name, ms, ratios) => console.log(`${name.padEnd(46)} ${ms.toFixed(3).padStart(9)} ms   ${ratios}`);
  console.log(`database benchmark (medians; ratios are the figures, absolute times are noise)`);
  row('round trip of a real command (select 1)', noop, '');
  row('select 1 row, direct SQLite (C++)', base.direct_one_ms, '');
  row('select 1 row, sql plugin in process', base.plugin_one_ms, `x${(base.plugin_one_ms / base.direct_one_ms).toFixed(1)} direct`);
  row('select 1 row, through the bridge', one, `x${(one / base.direct_one_ms).toFixed(0)} direct, x${(one / noop).toFixed(2)} round trip`);
  row(`select ${ROWS} rows, direct SQLite (C++)`, base.direct_all_ms, '');
  row(`select ${ROWS} rows, direct SQLite to JSON text`, base.direct_json_all_ms, '');
  const inProcess = base.plugin_all_ms / base.direct_json_all_ms;
  row(
    `select ${ROWS} rows, sql plugin in process`,
    base.plugin_all_ms,
    `${verdict(inProcess, 3)} direct JSON, x${(base.plugin_all_ms / base.direct_all_ms).toFixed(1)} direct`,
  );
  row(
    `select ${ROWS} rows, through the bridge`,
    all,
    `x${(all / base.direct_json_all_ms).toFixed(1)} direct JSON, x${(all / base.direct_all_ms).toFixed(1)} direct, x${(all / noop).toFixed(0)} round trip, x${(all / one).toFixed(0)} 1 row`,
  );
  row('27 migrations of a new file', base.migrations_ms, `x${(base.migrations_ms / noop).toFixed(0)} round trip`);
  row('first load through the bridge (migrations)', loadMs, '');
  console.log(`answer of ${ROWS} rows: ${(base.all_rows_answer_bytes / 1024).toFixed(0)} KiB of JSON`);
} finally {
  child.kill('SIGTERM');
  rmSync(home, { recursive: true, force: true });
}
