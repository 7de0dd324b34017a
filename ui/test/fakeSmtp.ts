// Test helper (Vitest and Playwright): a server of the local SMTP fake (tests/fakes), started
// here when the test runner has not started one already.
import { spawn } from 'node:child_process';
import { resolve } from 'node:path';

export interface FakeSmtpServer {
  sslPort: number;
  starttlsPort: number;
  sessions(): Promise<FakeSmtpSession[]>;
}

export interface FakeSmtpSession {
  implicit_tls: boolean;
  starttls: boolean;
  auth: { mechanism: string; username: string; password: string } | null;
  rcpt_to: string[];
  messages: { parsed: { subject: string; parts: { filename: string | null; content_b64: string }[] } }[];
}

let started: Promise<void> | undefined;

function ensureFake(): Promise<void> {
  if (process.env.MB_TEST_SMTP_CONTROL) return Promise.resolve();
  started ??= new Promise((ok, fail) => {
    const script = resolve(process.env.MB_ROOT ?? process.cwd(), 'tests/fakes/smtp_server.py');
    const child = spawn('python3', [script, '--lifetime', '600'], { stdio: ['ignore', 'pipe', 'inherit'] });
    child.unref();
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      if (!/^ready$/m.test(out)) return;
      for (const m of out.matchAll(/^(MB_TEST_SMTP_[A-Z_]+)=(.*)$/gm)) process.env[m[1]] = m[2];
      ok();
    });
    child.on('exit', (code) => fail(new Error(`SMTP fake exited (${code})`)));
  });
  return started;
}

/** Env for a test bridge started after this: the fake's authority is trusted there. */
export function fakeSmtpEnv(): Record<string, string> {
  const env: Record<string, string> = {};
  for (const k of ['MB_TEST_SMTP_ROOT_CA', 'MB_TEST_SMTP_IO_TIMEOUT_MS']) if (process.env[k]) env[k] = process.env[k]!;
  return env;
}

export async function startFakeSmtp(scenario: Record<string, unknown> = {}): Promise<FakeSmtpServer> {
  await ensureFake();
  const control = process.env.MB_TEST_SMTP_CONTROL!;
  const r = await fetch(`${control}/servers`, { method: 'POST', body: JSON.stringify(scenario) });
  const info = (await r.json()) as { id: number; ssl_port: number; starttls_port: number };
  return {
    sslPort: info.ssl_port,
    starttlsPort: info.starttls_port,
    async sessions() {
      const s = await fetch(`${control}/servers/${info.id}`);
      return ((await s.json()) as { sessions: FakeSmtpSession[] }).sessions;
    },
  };
}
