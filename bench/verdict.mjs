// One way for every benchmark to print a figure against its goal, so `make bench` reads as a list of
// "met" / "not met" lines. Ratios only: absolute times on a shared machine are noise.
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const fmt = (x) => x.toFixed(2);

// "1.08× (goal <= 1.25: met)"; `goal` is an upper bound on the ratio.
export const verdict = (ratio, goal) => `${fmt(ratio)}× (goal <= ${goal}: ${ratio <= goal ? 'met' : 'not met'})`;

// Runs the baseline and the measured side in turn, `runs` times each, so a change in the machine's load
// touches both sides alike; answers each side's median in milliseconds. A side that answers a number
// gives its own time (the part worth timing, its set-up left out); otherwise its whole run is timed.
export async function interleaved(runs, baseline, measured) {
  const times = { baseline: [], measured: [] };
  for (let i = 0; i < runs; i++) {
    for (const [side, fn] of [['baseline', baseline], ['measured', measured]]) {
      const start = performance.now();
      const own = await fn(i);
      times[side].push(typeof own === 'number' ? own : performance.now() - start);
    }
  }
  return { baseline: median(times.baseline), measured: median(times.measured), times };
}
