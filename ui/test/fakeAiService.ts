// Starts the local stand-in of the AI service (tests/fakes) for Vitest and Playwright: an HTTPS
// server with an authority of its own, scripted answers and recorded requests. `hostEnv` points
// the test bridge at it.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const binary = resolve(process.env.MB_ROOT ?? process.cwd(), 'build/host/tests/fakes/mb-fake-ai-service');

export interface ScriptedAnswer {
  status?: number;
  /** A text, or a JSON value sent as its text. */
  body?: unknown;
  /** Shortcut: a 200 chat answer whose message content is this text. */
  chat?: string;
  contentType?: string;
  delayMs?: number;
  mode?: 'truncated' | 'hang';
}

export interface RecordedRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: string;
}

export interface FakeAiService {
  url: string;
  hostEnv: Record<string, string>;
  script(...answers: ScriptedAnswer[]): Promise<void>;
  requests(): Promise<RecordedRequest[]>;
  reset(): Promise<void>;
  stop(): Promise<void>;
}

export async function startFakeAiService(token: string): Promise<FakeAiService> {
  const dir = mkdtempSync(join(tmpdir(), 'mirabou-fake-ai-'));
  const child = spawn(binary, [token, dir], { stdio: ['ignore', 'pipe', 'inherit'] });
  const [url, control, ca] = await new Promise<string[]>((ok, fail) => {
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const m = out.match(/^MIRABOU_FAKE_AI (\S+) (\S+) (\S+)$/m);
      if (m) ok([m[1], m[2], m[3]]);
    });
    child.on('exit', (code) => fail(new Error(`AI stand-in exited (${code})`)));
  });
  const post = async (path: string, body?: unknown) => {
    const r = await fetch(control + path, { method: 'POST', body: body === undefined ? undefined : JSON.stringify(body) });
    if (!r.ok) throw new Error(`AI stand-in refused ${path} (${r.status})`);
  };
  return {
    url,
    hostEnv: { MIRABOU_TEST_AI_URL: url, MIRABOU_TEST_AI_CA: ca },
    script: (...answers) => post('/script', answers),
    requests: async () => (await (await fetch(control + '/requests')).json()) as RecordedRequest[],
    reset: () => post('/reset'),
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await exited;
    },
  };
}
