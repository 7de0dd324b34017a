// Starts the loopback stand-in of the geocoder and forecast services (tests/fakes) for Vitest and
// Playwright. `hostEnv` points the test bridge at it and lets the page's policy reach it.
import { spawn } from 'node:child_process';
import { resolve } from 'node:path';

const script = resolve(process.env.MB_ROOT ?? process.cwd(), 'tests/fakes/weather_service.mjs');

export interface ScriptedWeatherAnswer {
  service: 'search' | 'forecast';
  status?: number;
  /** A text, or a JSON value sent as its text. */
  body?: unknown;
  contentType?: string;
  /** "drop": the connection is closed without an answer. */
  mode?: 'drop';
}

export interface RecordedWeatherRequest {
  service: 'search' | 'forecast';
  path: string;
  query: string;
}

export interface FakeWeatherService {
  url: string;
  hostEnv: Record<string, string>;
  script(...answers: ScriptedWeatherAnswer[]): Promise<void>;
  requests(): Promise<RecordedWeatherRequest[]>;
  reset(): Promise<void>;
  stop(): Promise<void>;
}

export async function startFakeWeatherService(): Promise<FakeWeatherService> {
  const child = spawn(process.execPath, [script], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise<string>((ok, fail) => {
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const m = out.match(/^MIRABOU_FAKE_WEATHER (\S+)$/m);
      if (m) ok(m[1]);
    });
    child.on('exit', (code) => fail(new Error(`weather stand-in exited (${code})`)));
  });
  const post = async (path: string, body?: unknown) => {
    const r = await fetch(url + path, { method: 'POST', body: body === undefined ? undefined : JSON.stringify(body) });
    if (!r.ok) throw new Error(`weather stand-in refused ${path} (${r.status})`);
  };
  return {
    url,
    hostEnv: { MIRABOU_TEST_GEOCODER_URL: url, MIRABOU_TEST_FORECAST_URL: url, MIRABOU_TEST_CONNECT_SRC: url },
    script: (...answers) => post('/__control/script', answers),
    requests: async () => (await (await fetch(url + '/__control/requests')).json()) as RecordedWeatherRequest[],
    reset: () => post('/__control/reset'),
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await exited;
    },
  };
}
