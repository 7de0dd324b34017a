// Loopback stand-in of the two cloud services, one port per service host as the real ones have:
// Google's authorisation page, token endpoint and Drive API (uploads included), Dropbox's
// authorisation page, API host (tokens and calls) and content host. Prints
// "MIRABOU_FAKE_CLOUD <JSON>" once listening: the base address of each host and of the control
// port.
//
// Control (its own port):
//   POST /__control/config   {googleClientId, googleClientSecret, dropboxAppKey, pageSize,
//                             accessTokenSeconds, refreshRotates, deny: "google" | "dropbox" | null}
//   POST /__control/fail     [{host, method?, path?, status, body?, times?}] answered in place of
//                            the next matching requests
//   POST /__control/expire   every access token given so far expires now
//   POST /__control/files    [{service: "google" | "dropbox", name, text?, base64?, folder?: true,
//                            parent?, declaredSize?}] adds files (answers their ids); a declared
//                            size is what listings say, whatever the bytes served
//   GET  /__control/files    {google: [...], dropbox: [...]} without their bytes
//   GET  /__control/requests every request received, in order
//   POST /__control/reset    back to the start
import { createHash, randomBytes } from 'node:crypto';
import { createServer } from 'node:http';

const HOSTS = ['googleAuth', 'googleToken', 'googleApi', 'dropboxAuth', 'dropboxApi', 'dropboxContent'];
const FOLDER_MIME = 'application/vnd.google-apps.folder';

let config;
let state;

function reset() {
  config = {
    googleClientId: 'test-google-client',
    googleClientSecret: '',
    dropboxAppKey: 'testdropboxkey1',
    pageSize: 100,
    accessTokenSeconds: 3600,
    refreshRotates: false,
    deny: null,
  };
  state = {
    codes: new Map(), // code → {service, clientId, redirectUri, challenge}
    accessTokens: new Map(), // token → {service, expiresAt}
    refreshTokens: new Map(), // token → service
    google: new Map(), // id → {id, name, mimeType, parents, bytes, modifiedTime, trashed}
    dropbox: new Map(), // lower-case path → {id, name, bytes, server_modified}
    cursors: new Map(), // cursor → offset
    failures: [],
    requests: [],
    nextId: 1,
  };
}
reset();

const token = (prefix) => `${prefix}${randomBytes(12).toString('hex')}`;
const base64Url = (buffer) => buffer.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, PATCH, DELETE, OPTIONS',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type, Dropbox-API-Arg',
  'Access-Control-Expose-Headers': 'Dropbox-API-Result',
  'Access-Control-Max-Age': '600',
};

function send(res, status, body = '', headers = {}) {
  const isBytes = Buffer.isBuffer(body);
  const text = isBytes || typeof body === 'string' ? body : JSON.stringify(body);
  const type = isBytes ? 'application/octet-stream' : typeof body === 'string' ? 'text/plain' : 'application/json';
  res.writeHead(status, { ...CORS, 'Content-Type': type, ...headers });
  res.end(status === 204 ? undefined : text);
}

function readBody(req) {
  return new Promise((ok) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => ok(Buffer.concat(chunks)));
  });
}

function authorised(req, service) {
  const m = /^Bearer (.+)$/.exec(req.headers.authorization ?? '');
  const known = m && state.accessTokens.get(m[1]);
  return Boolean(known && known.service === service && known.expiresAt > Date.now());
}

function unauthorised(res, service) {
  return service === 'google'
    ? send(res, 401, { error: { code: 401, message: 'Request had invalid authentication credentials.', status: 'UNAUTHENTICATED' } })
    : send(res, 401, { error_summary: 'expired_access_token/', error: { '.tag': 'expired_access_token' } });
}

// --- authorisation pages: the user approves at once (or refuses when told to) --------------------

function authorise(service, url, res) {
  const q = url.searchParams;
  const clientId = service === 'google' ? config.googleClientId : config.dropboxAppKey;
  const redirect = q.get('redirect_uri');
  if (q.get('client_id') !== clientId || !redirect || q.get('response_type') !== 'code' || q.get('code_challenge_method') !== 'S256' || !q.get('code_challenge'))
    return send(res, 400, 'invalid authorisation request');
  const back = new URL(redirect);
  if (config.deny === service) {
    back.searchParams.set('error', 'access_denied');
    back.searchParams.set('state', q.get('state') ?? '');
  } else {
    const code = token('code-');
    state.codes.set(code, { service, clientId, redirectUri: redirect, challenge: q.get('code_challenge') });
    back.searchParams.set('state', q.get('state') ?? '');
    back.searchParams.set('code', code);
  }
  res.writeHead(302, { Location: back.toString() });
  res.end();
}

// --- token endpoints ------------------------------------------------------------------------------

function issue(service, refreshToken) {
  const access = token(`${service}-access-`);
  state.accessTokens.set(access, { service, expiresAt: Date.now() + config.accessTokenSeconds * 1000 });
  const answer = { access_token: access, token_type: 'bearer', expires_in: config.accessTokenSeconds };
  if (refreshToken) answer.refresh_token = refreshToken;
  return answer;
}

function tokens(service, form, res) {
  const clientId = service === 'google' ? config.googleClientId : config.dropboxAppKey;
  const refuse = (error) => send(res, 400, { error, error_description: `refused: ${error}` });
  if (form.get('client_id') !== clientId) return send(res, 401, { error: 'invalid_client' });
  if (service === 'google' && config.googleClientSecret && form.get('client_secret') !== config.googleClientSecret)
    return send(res, 401, { error: 'invalid_client' });
  if (form.get('grant_type') === 'authorization_code') {
    const grant = state.codes.get(form.get('code') ?? '');
    state.codes.delete(form.get('code') ?? '');
    if (!grant || grant.service !== service || grant.clientId !== clientId) return refuse('invalid_grant');
    if (form.get('redirect_uri') !== grant.redirectUri) return refuse('invalid_grant');
    const challenge = base64Url(createHash('sha256').update(form.get('code_verifier') ?? '').digest());
    if (challenge !== grant.challenge) return refuse('invalid_grant');
    const refresh = token(`${service}-refresh-`);
    state.refreshTokens.set(refresh, service);
    return send(res, 200, issue(service, refresh));
  }
  if (form.get('grant_type') === 'refresh_token') {
    if (state.refreshTokens.get(form.get('refresh_token') ?? '') !== service) return refuse('invalid_grant');
    let next;
    if (config.refreshRotates) {
      next = token(`${service}-refresh-`);
      state.refreshTokens.set(next, service);
    }
    return send(res, 200, issue(service, next));
  }
  return refuse('unsupported_grant_type');
}

// --- Google Drive -------------------------------------------------------------------------------

// Reads a single-quoted value of a Drive query from `at`; answers [value, index after the quote].
function quoted(q, at) {
  if (q[at] !== "'") return null;
  let out = '';
  for (let i = at + 1; i < q.length; i++) {
    if (q[i] === '\\') {
      out += q[++i] ?? '';
    } else if (q[i] === "'") {
      return [out, i + 1];
    } else {
      out += q[i];
    }
  }
  return null;
}

// The two queries the application makes; anything else is refused as Drive refuses bad syntax.
function driveQuery(q) {
  if (q.startsWith('name = ')) {
    const v = quoted(q, 7);
    if (v && q.slice(v[1]) === ` and mimeType = '${FOLDER_MIME}' and trashed = false`)
      return (f) => !f.trashed && f.mimeType === FOLDER_MIME && f.name === v[0];
  }
  const v = quoted(q, 0);
  if (v && q.slice(v[1]) === ' in parents and trashed = false') return (f) => !f.trashed && f.parents.includes(v[0]);
  return null;
}

// Drive answers only the fields named: "nextPageToken,files(id,name)".
function pickFields(fields) {
  const m = /files\(([^)]*)\)/.exec(fields ?? '');
  const names = m ? m[1].split(',') : ['id', 'name'];
  return {
    nextPageToken: /(^|,)nextPageToken(,|$)/.test(fields ?? ''),
    file: (f) => {
      const out = {};
      for (const n of names) {
        if (n === 'size') {
          if (f.mimeType !== FOLDER_MIME) out.size = String(f.declaredSize ?? f.bytes.length);
        } else if (f[n] !== undefined) out[n] = f[n];
      }
      return out;
    },
  };
}

function addGoogleFile(name, bytes, parents, mimeType = 'application/octet-stream') {
  const id = `g${String(state.nextId++).padStart(4, '0')}${randomBytes(3).toString('hex')}`;
  state.google.set(id, { id, name, mimeType, parents, bytes, modifiedTime: new Date().toISOString(), trashed: false });
  return id;
}

function parseMultipart(body, contentType) {
  const m = /boundary=([^;]+)/.exec(contentType ?? '');
  if (!m) return null;
  const boundary = m[1];
  const text = body.toString('latin1');
  const parts = text.split(`--${boundary}`);
  // "", metadata part, media part, "--"
  if (parts.length !== 4 || parts[3] !== '--') return null;
  const part = (p) => {
    const split = p.indexOf('\r\n\r\n');
    if (!p.startsWith('\r\n') || split < 0 || !p.endsWith('\r\n')) return null;
    return { headers: p.slice(2, split), body: Buffer.from(p.slice(split + 4, -2), 'latin1') };
  };
  const meta = part(parts[1]);
  const media = part(parts[2]);
  if (!meta || !media || !/application\/json/i.test(meta.headers)) return null;
  return { boundary, metadata: JSON.parse(meta.body.toString('utf8')), bytes: media.body };
}

async function googleApi(req, res, url, body) {
  if (!authorised(req, 'google')) return unauthorised(res, 'google');
  const p = url.pathname;
  const q = url.searchParams;
  const fileMatch = /^\/(upload\/)?drive\/v3\/files\/([^/]+)$/.exec(p);
  if (p === '/drive/v3/files' && req.method === 'GET') {
    const match = driveQuery(q.get('q') ?? '');
    if (!match) return send(res, 400, { error: { code: 400, message: 'Invalid Value' } });
    const fields = pickFields(q.get('fields'));
    const all = [...state.google.values()].filter(match);
    const size = Math.min(Number(q.get('pageSize') ?? 100) || 100, config.pageSize);
    const start = Number(q.get('pageToken') ?? 0);
    const answer = { files: all.slice(start, start + size).map(fields.file) };
    if (fields.nextPageToken && start + size < all.length) answer.nextPageToken = String(start + size);
    return send(res, 200, answer);
  }
  if (p === '/drive/v3/files' && req.method === 'POST') {
    const meta = JSON.parse(body.toString('utf8'));
    return send(res, 200, { id: addGoogleFile(meta.name, Buffer.alloc(0), meta.parents ?? ['root'], meta.mimeType) });
  }
  if (p === '/upload/drive/v3/files' && req.method === 'POST' && q.get('uploadType') === 'multipart') {
    const upload = parseMultipart(body, req.headers['content-type']);
    if (!upload) return send(res, 400, { error: { code: 400, message: 'Malformed multipart body.' } });
    state.requests.at(-1).boundary = upload.boundary;
    return send(res, 200, { id: addGoogleFile(upload.metadata.name, upload.bytes, upload.metadata.parents ?? ['root']) });
  }
  if (fileMatch) {
    const file = state.google.get(decodeURIComponent(fileMatch[2]));
    if (!file) return send(res, 404, { error: { code: 404, message: `File not found: ${fileMatch[2]}.` } });
    if (!fileMatch[1] && req.method === 'GET' && q.get('alt') === 'media') return send(res, 200, file.bytes);
    if (!fileMatch[1] && req.method === 'DELETE') {
      state.google.delete(file.id);
      return send(res, 204);
    }
    if (fileMatch[1] && req.method === 'PATCH' && q.get('uploadType') === 'media') {
      file.bytes = body;
      file.modifiedTime = new Date().toISOString();
      return send(res, 200, { id: file.id, name: file.name });
    }
  }
  return send(res, 404, { error: { code: 404, message: 'Not Found' } });
}

// --- Dropbox --------------------------------------------------------------------------------------

function dropboxEntry(f) {
  return f.folder
    ? { '.tag': 'folder', id: f.id, name: f.name, path_display: `/${f.name}` }
    : { '.tag': 'file', id: f.id, name: f.name, path_display: `/${f.name}`, size: f.declaredSize ?? f.bytes.length, server_modified: f.server_modified };
}

function dropboxFind(path) {
  if (typeof path !== 'string') return undefined;
  if (path.startsWith('id:')) return [...state.dropbox.values()].find((f) => f.id === path);
  return state.dropbox.get(path.toLowerCase());
}

const notFound = (res, what) => send(res, 409, { error_summary: `${what}/not_found/..`, error: { '.tag': what } });

function listingPage(res, offset) {
  const all = [...state.dropbox.values()];
  const entries = all.slice(offset, offset + config.pageSize).map(dropboxEntry);
  const next = offset + entries.length;
  const cursor = token('cursor-');
  state.cursors.set(cursor, next);
  return send(res, 200, { entries, cursor, has_more: next < all.length });
}

function dropboxArg(req) {
  try {
    return JSON.parse(req.headers['dropbox-api-arg'] ?? '');
  } catch {
    return null;
  }
}

async function dropboxApi(req, res, url, body) {
  if (url.pathname === '/oauth2/token') return tokens('dropbox', new URLSearchParams(body.toString('utf8')), res);
  if (!authorised(req, 'dropbox')) return unauthorised(res, 'dropbox');
  let arg;
  try {
    arg = JSON.parse(body.toString('utf8'));
  } catch {
    return send(res, 400, 'Error in call: could not decode input as JSON');
  }
  switch (url.pathname) {
    case '/2/files/list_folder':
      if (arg.path !== '' || arg.recursive !== false) return notFound(res, 'path');
      return listingPage(res, 0);
    case '/2/files/list_folder/continue': {
      if (!state.cursors.has(arg.cursor)) return send(res, 409, { error_summary: 'reset/..' });
      return listingPage(res, state.cursors.get(arg.cursor));
    }
    case '/2/files/delete_v2': {
      const f = dropboxFind(arg.path);
      if (!f) return notFound(res, 'path_lookup');
      state.dropbox.delete(f.name.toLowerCase());
      return send(res, 200, { metadata: dropboxEntry(f) });
    }
    default:
      return send(res, 404, 'Unknown API function');
  }
}

async function dropboxContent(req, res, url, body) {
  if (!authorised(req, 'dropbox')) return unauthorised(res, 'dropbox');
  const arg = dropboxArg(req);
  if (!arg) return send(res, 400, 'Error in call: bad Dropbox-API-Arg header');
  if (url.pathname === '/2/files/download') {
    const f = dropboxFind(arg.path);
    if (!f || f.folder) return notFound(res, 'path');
    return send(res, 200, f.bytes, { 'Dropbox-API-Result': JSON.stringify(dropboxEntry(f)) });
  }
  if (url.pathname === '/2/files/upload') {
    if (!/^\/[^/]+$/.test(arg.path ?? '') || arg.mode !== 'overwrite') return send(res, 409, { error_summary: 'path/malformed_path/' });
    const name = arg.path.slice(1);
    const existing = state.dropbox.get(name.toLowerCase());
    const f = { id: existing?.id ?? `id:${randomBytes(8).toString('hex')}`, name, bytes: body, server_modified: new Date().toISOString().replace(/\.\d{3}Z$/, 'Z') };
    state.dropbox.set(name.toLowerCase(), f);
    return send(res, 200, dropboxEntry(f));
  }
  return send(res, 404, 'Unknown API function');
}

// --- control --------------------------------------------------------------------------------------

async function control(req, res, url, body) {
  const json = () => JSON.parse(body.toString('utf8') || '{}');
  switch (`${req.method} ${url.pathname}`) {
    case 'POST /__control/config':
      Object.assign(config, json());
      return send(res, 204);
    case 'POST /__control/fail':
      state.failures.push(...json().map((f) => ({ times: 1, ...f })));
      return send(res, 204);
    case 'POST /__control/expire':
      for (const t of state.accessTokens.values()) t.expiresAt = 0;
      return send(res, 204);
    case 'POST /__control/reset':
      reset();
      return send(res, 204);
    case 'GET /__control/requests':
      return send(res, 200, state.requests);
    case 'GET /__control/files': {
      const strip = ({ bytes, ...rest }) => ({ ...rest, size: bytes ? bytes.length : 0 });
      return send(res, 200, { google: [...state.google.values()].map(strip), dropbox: [...state.dropbox.values()].map(strip) });
    }
    case 'POST /__control/files': {
      const ids = json().map((f) => {
        const bytes = f.base64 !== undefined ? Buffer.from(f.base64, 'base64') : Buffer.from(f.text ?? '', 'utf8');
        if (f.service === 'google') {
          const id = addGoogleFile(f.name, bytes, [f.parent ?? 'root'], f.folder ? FOLDER_MIME : undefined);
          state.google.get(id).declaredSize = f.declaredSize;
          return id;
        }
        const entry = { id: `id:${randomBytes(8).toString('hex')}`, name: f.name, bytes, folder: Boolean(f.folder), server_modified: '2026-01-05T10:00:00Z', declaredSize: f.declaredSize };
        state.dropbox.set(f.name.toLowerCase(), entry);
        return entry.id;
      });
      return send(res, 200, ids);
    }
    default:
      return send(res, 404, 'unknown control');
  }
}

// --- servers --------------------------------------------------------------------------------------

const HANDLERS = {
  googleAuth: (req, res, url) => (url.pathname === '/o/oauth2/v2/auth' ? authorise('google', url, res) : send(res, 404)),
  googleToken: (req, res, url, body) =>
    url.pathname === '/token' && req.method === 'POST' ? tokens('google', new URLSearchParams(body.toString('utf8')), res) : send(res, 404),
  googleApi,
  dropboxAuth: (req, res, url) => (url.pathname === '/oauth2/authorize' ? authorise('dropbox', url, res) : send(res, 404)),
  dropboxApi,
  dropboxContent,
};

// What a test may look at: no bearer token, but whether one was sent, and the form's fields in order.
function record(host, req, url, body) {
  const entry = { host, method: req.method, path: url.pathname, query: url.search, bearer: /^Bearer ./.test(req.headers.authorization ?? '') };
  if (req.headers['content-type']) entry.contentType = req.headers['content-type'];
  if (req.headers['dropbox-api-arg']) entry.dropboxApiArg = req.headers['dropbox-api-arg'];
  if (req.method === 'OPTIONS') entry.requestHeaders = req.headers['access-control-request-headers'] ?? '';
  if (/x-www-form-urlencoded/.test(entry.contentType ?? '')) entry.form = [...new URLSearchParams(body.toString('utf8'))];
  state.requests.push(entry);
}

function scriptedFailure(host, req, url) {
  const i = state.failures.findIndex(
    (f) => f.host === host && (!f.method || f.method === req.method) && (!f.path || f.path === url.pathname) && f.times > 0,
  );
  if (i < 0) return null;
  const f = state.failures[i];
  if (--f.times === 0) state.failures.splice(i, 1);
  return f;
}

function serve(host) {
  return createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const body = await readBody(req);
    try {
      if (host === 'control') return await control(req, res, url, body);
      record(host, req, url, body);
      if (req.method === 'OPTIONS') return send(res, 204);
      const failure = scriptedFailure(host, req, url);
      if (failure) return send(res, failure.status, failure.body ?? `scripted failure ${failure.status}`);
      return await HANDLERS[host](req, res, url, body);
    } catch (e) {
      return send(res, 500, String(e?.stack ?? e));
    }
  });
}

const listening = await Promise.all(
  [...HOSTS, 'control'].map(
    (host) =>
      new Promise((ok) => {
        const server = serve(host);
        server.listen(0, '127.0.0.1', () => ok([host, server]));
      }),
  ),
);
const addresses = Object.fromEntries(listening.map(([host, server]) => [host, `http://127.0.0.1:${server.address().port}`]));
process.stdout.write(`MIRABOU_FAKE_CLOUD ${JSON.stringify(addresses)}\n`);
process.on('SIGTERM', () => {
  for (const [, server] of listening) server.closeAllConnections?.();
  Promise.all(listening.map(([, server]) => new Promise((r) => server.close(r)))).then(() => process.exit(0));
});
