import { expect, it } from 'vitest';
import { DbGate } from './gate';

// A call that runs until `finish` is called, recording when it starts and ends.
function controlled(log: string[], name: string) {
  let finish!: () => void;
  const done = new Promise<void>((r) => (finish = r));
  return {
    finish,
    work: async () => {
      log.push(`${name} start`);
      await done;
      log.push(`${name} end`);
    },
  };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

it('lets plain calls overlap, and runs a transaction alone and in arrival order', async () => {
  const gate = new DbGate();
  const log: string[] = [];
  const a = controlled(log, 'a');
  const b = controlled(log, 'b');
  const tx = controlled(log, 'tx');
  const c = controlled(log, 'c');
  const runs = [gate.shared(a.work), gate.shared(b.work), gate.exclusive(tx.work), gate.shared(c.work)];
  await tick();
  expect(log).toEqual(['a start', 'b start']);
  a.finish();
  await tick();
  expect(log).toEqual(['a start', 'b start', 'a end']);
  b.finish();
  await tick();
  expect(log).toEqual(['a start', 'b start', 'a end', 'b end', 'tx start']);
  tx.finish();
  await tick();
  expect(log.slice(4)).toEqual(['tx start', 'tx end', 'c start']);
  c.finish();
  await Promise.all(runs);
});

it('opens again after a failed call', async () => {
  const gate = new DbGate();
  await expect(gate.exclusive(async () => Promise.reject('no'))).rejects.toBe('no');
  await expect(gate.shared(async () => 'yes')).resolves.toBe('yes');
});

it('gives up on a plain call stalled behind a transaction, marks that transaction, and lets the rest go on', async () => {
  const gate = new DbGate(30);
  const log: string[] = [];
  const tx = controlled(log, 'tx');
  const running = gate.exclusive(tx.work);
  await tick();
  const errors: unknown[] = [];
  const origError = console.error;
  console.error = (e: unknown) => void errors.push(e);
  try {
    const stalled = gate.shared(async () => void log.push('stalled ran'));
    await expect(stalled).rejects.toThrow(/^\[db\] a database call waited more than 0\.03 s behind a transaction/);
    expect(errors).toHaveLength(1);
    expect(gate.takeStall()).toBe(errors[0]);
    expect(gate.takeStall()).toBeNull();
  } finally {
    console.error = origError;
  }
  // A call that arrives later waits normally and runs once the transaction ends.
  const later = gate.shared(async () => void log.push('later ran'));
  tx.finish();
  await Promise.all([running, later]);
  expect(log).toEqual(['tx start', 'tx end', 'later ran']);
});
