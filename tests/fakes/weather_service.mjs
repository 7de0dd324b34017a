// Loopback stand-in of the address geocoder ("/search/") and the forecast service
// ("/v1/forecast") on one origin, for the tests. Prints "MIRABOU_FAKE_WEATHER <origin>" once
// listening. Answers are scripted per service through POST /__control/script (a list of
// {service: "search" | "forecast", status, body, contentType, mode: "drop"}), used in order and
// then the default answers below; every request is recorded (GET /__control/requests).
import { createServer } from 'node:http';

const DEFAULTS = {
  search: {
    status: 200,
    body: {
      type: 'FeatureCollection',
      features: [{ geometry: { type: 'Point', coordinates: [2.3522, 48.8566] }, properties: { label: '1 Rue de la Paix 75002 Paris' } }],
    },
  },
  forecast: {
    status: 200,
    body: {
      current: { temperature_2m: 12.5, weather_code: 2 },
      daily: {
        time: ['2026-03-02', '2026-03-03', '2026-03-04', '2026-03-05', '2026-03-06', '2026-03-07', '2026-03-08'],
        weather_code: [0, 61, 3, 71, 95, 45, null],
        temperature_2m_max: [14.5, 11.2, 9.8, 2.1, 16, 8, 10.4],
        temperature_2m_min: [3.4, -2.5, 1, -4.6, 7.5, 2, null],
      },
    },
  },
};

let scripted = [];
let requests = [];

const CORS = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'GET, OPTIONS' };

function send(res, status, body, contentType = 'application/json') {
  res.writeHead(status, { ...CORS, 'Content-Type': contentType });
  res.end(typeof body === 'string' ? body : JSON.stringify(body));
}

function readBody(req) {
  return new Promise((ok) => {
    let text = '';
    req.on('data', (chunk) => (text += chunk));
    req.on('end', () => ok(text));
  });
}

async function control(req, res, path) {
  if (path === '/__control/script' && req.method === 'POST') {
    scripted.push(...JSON.parse(await readBody(req)));
    return send(res, 204, '');
  }
  if (path === '/__control/reset' && req.method === 'POST') {
    scripted = [];
    requests = [];
    return send(res, 204, '');
  }
  if (path === '/__control/requests') return send(res, 200, requests);
  return send(res, 404, { error: 'unknown control' });
}

const server = createServer(async (req, res) => {
  const url = new URL(req.url, 'http://localhost');
  if (url.pathname.startsWith('/__control/')) return control(req, res, url.pathname);
  if (req.method === 'OPTIONS') return send(res, 204, '');
  const service = url.pathname === '/search/' ? 'search' : url.pathname === '/v1/forecast' ? 'forecast' : null;
  if (!service) return send(res, 404, { error: 'not found' });
  requests.push({ service, path: url.pathname, query: url.search });
  const index = scripted.findIndex((answer) => answer.service === service);
  const answer = index >= 0 ? scripted.splice(index, 1)[0] : DEFAULTS[service];
  if (answer.mode === 'drop') return req.socket.destroy();
  send(res, answer.status ?? 200, answer.body ?? '', answer.contentType);
});

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`MIRABOU_FAKE_WEATHER http://127.0.0.1:${server.address().port}\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
