// Starts the local stand-in of the maker's web site (tests/fakes/update_server.py) for Vitest and
// Playwright: HTTPS on loopback with a certificate made at each start, scripted answers to every
// GET, recorded requests. `hostEnv` makes it the maker's site of a test bridge.
import { spawn } from 'node:child_process';
import { resolve } from 'node:path';
import { stopProcess } from './bridgeProcess';

const script = resolve(process.env.MB_ROOT ?? process.cwd(), 'tests/fakes/update_server.py');

export interface UpdateAnswer {
  status?: number;
  /** A text sent as it is, or any other JSON value sent as its JSON text. */
  body?: unknown;
  contentType?: string;
  delayMs?: number;
  /** "hang": the request is never answered; "oversize": a valid manifest over 64 KiB. */
  mode?: 'hang' | 'oversize';
}

export interface RecordedUpdateRequest {
  method: string;
  path: string;
  /** Header names in lower case. */
  headers: Record<string, string>;
}

export interface FakeUpdateServer {
  /** The site's origin, e.g. https://127.0.0.1:40123. */
  origin: string;
  hostEnv: Record<string, string>;
  /** The answer to every later request. */
  answer(answer: UpdateAnswer): Promise<void>;
  /** Shortcut: a 200 answer whose body is this manifest. */
  manifest(manifest: unknown): Promise<void>;
  requests(): Promise<RecordedUpdateRequest[]>;
  reset(): Promise<void>;
  stop(): Promise<void>;
}

export async function startFakeUpdateServer(): Promise<FakeUpdateServer> {
  const child = spawn('python3', [script], { stdio: ['ignore', 'pipe', 'inherit'] });
  const [origin, control] = await new Promise<string[]>((ok, fail) => {
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const m = out.match(/^MIRABOU_FAKE_UPDATES (\S+) (\S+)$/m);
      if (m) ok([m[1], m[2]]);
    });
    child.on('exit', (code) => fail(new Error(`update stand-in exited (${code})`)));
  });
  const post = async (path: string, body?: unknown) => {
    const r = await fetch(control + path, { method: 'POST', body: body === undefined ? undefined : JSON.stringify(body) });
    if (!r.ok) throw new Error(`update stand-in refused ${path} (${r.status})`);
  };
  const answer = (a: UpdateAnswer) => post('/script', a);
  return {
    origin,
    hostEnv: { MIRABOU_TEST_MAKER_ORIGIN: origin },
    answer,
    manifest: (manifest) => answer({ status: 200, body: manifest }),
    requests: async () => (await (await fetch(control + '/requests')).json()) as RecordedUpdateRequest[],
    reset: () => post('/reset'),
    stop: () => stopProcess(child),
  };
}
