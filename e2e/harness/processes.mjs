// The processes a test or benchmark started, read from /proc: a process tree and its memory.
import { readdirSync, readFileSync } from 'node:fs';

// Every process below `root` (not `root` itself), each with its resident memory in KiB.
export function processTree(root) {
  const children = new Map();
  const rss = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${name}/status`, 'utf8'))?.[1] ?? 0);
      rss.set(Number(name), kb);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const below = [];
  const stack = [...(children.get(root) ?? [])];
  while (stack.length) {
    const pid = stack.pop();
    below.push({ pid, kb: rss.get(pid) ?? 0 });
    stack.push(...(children.get(pid) ?? []));
  }
  return below;
}

// Resident memory of every process below `root`, in MiB. Pages shared between the processes are
// counted in each.
export const treeRssMiB = (root) => processTree(root).reduce((sum, p) => sum + p.kb, 0) / 1024;

// The programs the driver started that still run (an ended one may wait to be reaped: it holds
// nothing any more).
export function drivenPrograms(driverPid) {
  return readdirSync('/proc').filter((name) => {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return Number(ppid) === driverPid && state !== 'Z' && stat.includes('(mira-bou)');
    } catch {
      return false; // not a process, or gone meanwhile
    }
  });
}
