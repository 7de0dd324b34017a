// The mail facade against the real host: settings in the real database, the password in the
// real credential store, and the host's commands talking to the local SMTP fake.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { deleteSettings, setSettings, closeDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { LANGUAGES, changeLanguage } from '../app/i18n';
import { fakeSmtpEnv, startFakeSmtp } from '../test/fakeSmtp';
import { HostError } from '../host';
import {
  SMTP_FAILURE_KINDS,
  SMTP_PROVIDERS,
  SMTP_SETTINGS_KEYS,
  clearSmtpConfig,
  explainSmtpError,
  explainSmtpFailure,
  hasSmtpPassword,
  isEmailReady,
  loadSmtpConfig,
  noConfigFailure,
  portSecurityMismatch,
  saveSmtpConfig,
  sendReportEmail,
  setSmtpPassword,
  smtpFailure,
  testSmtp,
  type SmtpConfig,
} from './smtpMailer';

const CREDENTIALS =
  'identifiants refusés par le serveur. vérifiez votre adresse et votre mot de passe. si votre messagerie a la ' +
  "double authentification, utilisez un « mot de passe d'application ».";
const CERTIFICATE =
  "le serveur a répondu, mais son certificat de sécurité n'est pas valable pour ce nom de serveur. vérifiez le nom du " +
  "serveur SMTP exactement comme votre messagerie l'indique.";
const NO_STARTTLS =
  'ce serveur ne propose pas le chiffrement STARTTLS sur ce port. choisissez « SSL/TLS (465) » dans la sécurité, ou ' +
  'vérifiez le port que donne votre messagerie.';
const UNREACHABLE = 'impossible de joindre le serveur. vérifiez le serveur SMTP, le port et votre connexion internet.';
const GMAIL =
  "Gmail demande un « mot de passe d'application » (et non votre mot de passe habituel), car votre compte a la validation " +
  `en 2 étapes. Créez-en un sur ${SMTP_PROVIDERS[0].appPasswordUrl}, puis collez ce code à 16 lettres ici.`;

describe('explainSmtpError: the host\'s kind of failure, in French as the settings have always said it', () => {
  it.each([
    ['smtp_app_password', 'permanent error (534): 5.7.9 Application-specific password required', GMAIL],
    ['smtp_auth', 'permanent error (535): 5.7.8 Username and Password not accepted', CREDENTIALS],
    ['smtp_auth', 'internal client error: No compatible authentication mechanism was found', CREDENTIALS],
    ['smtp_unreachable', 'Connection error: could not resolve to any supported address', UNREACHABLE],
    ['timeout', 'Connection error: connection timed out', UNREACHABLE],
    ['tls_certificate', 'Connection error: invalid peer certificate: unknown issuer', CERTIFICATE],
    ['smtp_no_starttls', 'internal client error: STARTTLS is not supported on this server', NO_STARTTLS],
    // Failures of no e-mail kind are told by their own words.
    ['invalid', 'invalid args `payload` for command `smtp_test`: missing field `smtpPort`', 'invalid args `payload` for command `smtp_test`: missing field `smtpPort`'],
    ['failed', 'network error: Broken PIPE', 'network error: Broken PIPE'],
  ] as const)('%s: %s', (kind, detail, expected) => {
    expect(explainSmtpError(new HostError(kind, detail))).toBe(expected);
  });

  it('chooses by the kind alone: the same kind in other words reads the same, other words of another kind do not', () => {
    const reworded = [
      ['smtp_auth', 'identifiants refusés (535)'],
      ['smtp_unreachable', 'serveur introuvable'],
      ['smtp_app_password', 'need an app password'],
    ] as const;
    for (const [kind, detail] of reworded) expect(explainSmtpError(new HostError(kind, detail)), kind).toBe(explainSmtpFailure(kind));
    // Words that once meant "credentials" do not make a connection failure one.
    expect(explainSmtpError(new HostError('smtp_unreachable', '535 authentication failed'))).toBe(UNREACHABLE);
    expect(explainSmtpError('smtp_auth: 535 authentication failed')).toBe('smtp_auth: 535 authentication failed');
  });

  it('reads the kind and keeps the detail, line breaks included', () => {
    expect(smtpFailure(new HostError('smtp_message_refused', 'permanent error (552):\ntoo big'))).toEqual({
      kind: 'smtp_message_refused',
      detail: 'permanent error (552):\ntoo big',
    });
    expect(smtpFailure(noConfigFailure())).toEqual({ kind: 'no_config', detail: '' });
    expect(smtpFailure(new HostError('invalid', 'aucun destinataire'))).toEqual({ kind: null, detail: 'aucun destinataire' });
  });
});

describe('explanations in each language: every kind has its own text, none left in French', () => {
  const explained = (kind: (typeof SMTP_FAILURE_KINDS)[number]) =>
    kind === 'no_config' ? explainSmtpError(noConfigFailure()) : explainSmtpError(new HostError(kind, 'x'));
  it.each(LANGUAGES.filter((l) => l !== 'fr'))('%s', (lang) => {
    try {
      for (const kind of SMTP_FAILURE_KINDS) {
        changeLanguage('fr');
        const french = explained(kind);
        changeLanguage(lang);
        const answer = explained(kind);
        expect(answer, kind).not.toBe('x');
        expect(answer, kind).not.toBe(french);
      }
      // A certificate or STARTTLS problem must not read as refused credentials.
      for (const kind of ['tls_certificate', 'smtp_no_starttls'] as const) expect(explained(kind)).not.toBe(explained('smtp_auth'));
    } finally {
      changeLanguage('fr');
    }
  });
});

it.each([
  [465, 'starttls', true],
  [587, 'ssl', true],
  [465, 'ssl', false],
  [587, 'starttls', false],
  [25, 'ssl', false],
  [2525, 'starttls', false],
] as const)('port %i with %s is a mismatch: %s', (port, security, expected) => {
  expect(portSecurityMismatch(port, security)).toBe(expected);
});

describe('with the real host', () => {
  let host: TestHost;
  const fields = Object.values(SMTP_SETTINGS_KEYS);

  beforeAll(async () => {
    await startFakeSmtp(); // the fake must be up before the host, whose environment names its authority
    host = await startTestHost(fakeSmtpEnv());
  }, 60_000); // run on its own, this file first starts the fake, which makes its certificates
  afterAll(async () => {
    await clearSmtpConfig().catch(() => undefined);
    await closeDb();
    await host?.stop();
  });
  beforeEach(async () => {
    await clearSmtpConfig();
  });

  it.each<[string, Record<string, string>, SmtpConfig | null]>([
    ['nothing stored', {}, null],
    ['a host without sender address', { host: 'smtp.x.fr' }, null],
    ['an empty host', { host: '', fromEmail: 'a@x.fr' }, null],
    [
      'only host and sender: the defaults',
      { host: 'smtp.x.fr', fromEmail: 'a@x.fr' },
      { host: 'smtp.x.fr', port: 587, security: 'starttls', username: 'a@x.fr', fromEmail: 'a@x.fr', fromName: '' },
    ],
    [
      'everything, read without trimming',
      { host: ' smtp.x.fr', port: ' 465abc', security: 'ssl', username: '', fromEmail: 'a@x.fr ', fromName: 'Anne' },
      { host: ' smtp.x.fr', port: 465, security: 'ssl', username: '', fromEmail: 'a@x.fr ', fromName: 'Anne' },
    ],
    [
      'port 0, security in capitals',
      { host: 'h', port: '0', security: 'SSL', fromEmail: 'a@x.fr' },
      { host: 'h', port: 0, security: 'starttls', username: 'a@x.fr', fromEmail: 'a@x.fr', fromName: '' },
    ],
    [
      'an empty port',
      { host: 'h', port: '', fromEmail: 'a@x.fr' },
      { host: 'h', port: 587, security: 'starttls', username: 'a@x.fr', fromEmail: 'a@x.fr', fromName: '' },
    ],
  ])('loadSmtpConfig: %s', async (_, stored, expected) => {
    for (const [field, value] of Object.entries(stored))
      await setSettings(SMTP_SETTINGS_KEYS[field as keyof typeof SMTP_SETTINGS_KEYS], value);
    expect(await loadSmtpConfig()).toEqual(expected);
  });

  it('loadSmtpConfig: a port without digits reaches the host as null and is refused there', async () => {
    await setSettings(SMTP_SETTINGS_KEYS.host, 'h');
    await setSettings(SMTP_SETTINGS_KEYS.fromEmail, 'a@x.fr');
    await setSettings(SMTP_SETTINGS_KEYS.port, 'abc');
    const config = (await loadSmtpConfig())!;
    expect(config.port).toBeNaN();
    const error = await testSmtp(config).catch((e: unknown) => e);
    expect(error).toMatchObject({ kind: 'invalid' });
    expect((error as HostError).detail).toMatch(/^invalid args `payload` for command `smtp_test`: invalid type: null, expected u16/);
    expect(explainSmtpError(error)).toBe((error as HostError).detail);
  });

  it('saves trimmed, tests and sends against the server, then clears everything', async () => {
    const server = await startFakeSmtp();
    const config: SmtpConfig = {
      host: ' localhost ',
      port: server.starttlsPort,
      security: 'starttls',
      username: '  ',
      fromEmail: ' nounou@exemple.fr ',
      fromName: ' Nadia ',
    };
    await saveSmtpConfig(config);
    expect(await isEmailReady()).toBe(false); // no password yet
    await setSmtpPassword('mot de passe');
    expect(await isEmailReady()).toBe(true);

    const loaded = (await loadSmtpConfig())!;
    expect(loaded).toEqual({
      host: 'localhost',
      port: server.starttlsPort,
      security: 'starttls',
      username: '',
      fromEmail: 'nounou@exemple.fr',
      fromName: 'Nadia',
    });
    expect(await testSmtp(loaded)).toBe(true);

    // Where the report screens write it: the export folder, inside the file commands' scope.
    mkdirSync(join(host.dataDir, 'exports'), { recursive: true });
    const pdf = join(host.dataDir, 'exports', 'compte-rendu.pdf');
    writeFileSync(pdf, '%PDF-1.4\n%%EOF\n');
    // A PDF the page could not read itself is not mailed either.
    const elsewhere = join(mkdtempSync(join(tmpdir(), 'mb-report-')), 'autre.pdf');
    writeFileSync(elsewhere, '%PDF-1.4\n%%EOF\n');
    const refused = await sendReportEmail(loaded, {
      to: ['parent@exemple.fr'],
      subject: 's',
      body: 'b',
      attachmentPath: elsewhere,
      attachmentName: 'autre.pdf',
    }).catch((e: unknown) => e);
    expect(refused).toMatchObject({ kind: 'smtp_request', detail: 'lecture du PDF impossible : forbidden path' });
    const outcomes = await sendReportEmail(loaded, {
      to: ['parent@exemple.fr', 'PARENT@exemple.fr'],
      subject: 'Compte-rendu de Léa',
      body: 'Bonjour',
      attachmentPath: pdf,
      attachmentName: 'compte-rendu-Léa.pdf',
    });
    expect(outcomes).toEqual([{ address: 'parent@exemple.fr', status: 'sent' }]);
    const [test, send] = await server.sessions();
    // An empty login falls back to the sender address; the stored password is the one used.
    expect(test.auth).toEqual({ mechanism: 'PLAIN', username: 'nounou@exemple.fr', password: 'mot de passe' });
    expect(send.rcpt_to).toEqual(['parent@exemple.fr']);
    expect(send.messages[0].parsed.subject).toBe('Compte-rendu de Léa');
    expect(send.messages[0].parsed.parts[1].filename).toBe('compte-rendu-Léa.pdf');

    await clearSmtpConfig();
    expect(await loadSmtpConfig()).toBeNull();
    expect(await hasSmtpPassword()).toBe(false);
    expect(await testSmtp(loaded).catch((e: unknown) => e)).toMatchObject({
      kind: 'no_password',
      detail: 'aucun mot de passe email enregistré',
    });
  });

  it('clearSmtpConfig leaves the password when the settings cannot be deleted', async () => {
    await setSmtpPassword('pw');
    const ipc = (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke: (c: string, a?: unknown) => Promise<unknown> } } })
      .window.__MIRABOU_IPC__;
    const send = ipc.invoke.bind(ipc);
    ipc.invoke = (cmd, args) =>
      cmd === 'plugin:sql|execute' && JSON.stringify(args).includes('DELETE') ? Promise.reject({ kind: 'failed', detail: 'disk I/O error' })
        : send(cmd, args);
    try {
      await expect(clearSmtpConfig()).rejects.toMatchObject({ kind: 'failed', detail: 'disk I/O error' });
    } finally {
      ipc.invoke = send;
    }
    expect(await hasSmtpPassword()).toBe(true);
    await Promise.all(fields.map((k) => deleteSettings(k)));
  });
});
