// A port for the host's sign-in listener that no other process of the test run can be handed.
// Bridges, stand-ins and drivers all listen on port 0, which the kernel answers from its
// ephemeral range, as it does for every outgoing connection: a port probed free inside that range
// can be given to another worker's bridge before the listener binds it. Below the range, a port is
// only ever taken by a process that asks for that number.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';

const LOWEST = 20_000;

/** The first port of the kernel's ephemeral range (Linux's default when it cannot be read). */
function ephemeralRangeStart(): number {
  try {
    const first = Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]);
    return Number.isInteger(first) && first > LOWEST ? first : 32_768;
  } catch {
    return 32_768;
  }
}

function isFree(port: number): Promise<boolean> {
  return new Promise((answer) => {
    const probe = createServer();
    probe.once('error', () => answer(false));
    probe.listen(port, '127.0.0.1', () => probe.close(() => answer(true)));
  });
}

/**
 * A free loopback port below the ephemeral range, picked at random: test runs side by side on
 * one machine (each with its own workers) then rarely pick the same one.
 */
export async function signInLoopbackPort(): Promise<number> {
  const end = ephemeralRangeStart();
  for (let tries = 0; tries < 200; tries++) {
    const port = LOWEST + Math.floor(Math.random() * (end - LOWEST));
    if (await isFree(port)) return port;
  }
  throw new Error(`no free loopback port between ${LOWEST} and ${end}`);
}
