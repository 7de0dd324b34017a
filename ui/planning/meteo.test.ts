import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startFakeWeatherService, type FakeWeatherService, type ScriptedWeatherAnswer } from '../test/fakeWeatherService';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { _resetMeteoServices, cleCacheMeteo, conditionMeteoPlanning, getMeteo, meteoDuCodeWmo } from './meteo';

describe('weather codes', () => {
  it.each([
    [0, 'favorable', 'sun', 'ensoleillé'],
    [2, 'favorable', 'cloud-sun', 'éclaircies'],
    [3, 'favorable', 'cloud', 'nuageux'],
    [48, 'brouillard', 'cloud-fog', 'brouillard'],
    [51, 'pluie', 'cloud-rain', 'pluie'],
    [81, 'pluie', 'cloud-rain', 'pluie'],
    [77, 'neige', 'cloud-snow', 'neige'],
    [86, 'neige', 'cloud-snow', 'neige'],
    [96, 'orage', 'cloud-lightning', 'orage'],
    [4, 'favorable', 'cloud', 'couvert'],
    [68, 'favorable', 'cloud', 'couvert'],
    [undefined, 'favorable', 'cloud', 'couvert'],
  ])('%s', (code, condition, icon, label) => {
    expect(meteoDuCodeWmo(code)).toEqual({ condition, icon, label });
  });

  it('turns conditions into the planner’s weather', () => {
    const conditions = ['favorable', 'pluie', 'orage', 'neige', 'brouillard', 'indisponible'];
    expect(conditions.map(conditionMeteoPlanning)).toEqual(['favorable', 'pluie', 'pluie', 'froid', 'froid', undefined]);
  });
});

describe('weather client against the stand-in', () => {
  let fake: FakeWeatherService;
  let host: TestHost;
  const storage = new Map<string, string>();

  beforeAll(async () => {
    fake = await startFakeWeatherService();
    host = await startTestHost(fake.hostEnv);
    Object.defineProperty(globalThis, 'localStorage', {
      configurable: true,
      value: {
        getItem: (k: string) => storage.get(k) ?? null,
        setItem: (k: string, v: string) => void storage.set(k, v),
        removeItem: (k: string) => void storage.delete(k),
      },
    });
    _resetMeteoServices();
  });
  afterAll(async () => {
    await host.stop();
    await fake.stop();
  });
  beforeEach(async () => {
    storage.clear();
    await fake.reset();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-02T08:00:00Z'));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('geocodes, asks the forecast and reads it', async () => {
    const result = await getMeteo('1 rue de la Paix, Paris');
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    const { today, daily, resolvedLabel } = result.bundle;
    expect(today).toEqual({ condition: 'favorable', icon: 'cloud-sun', label: 'éclaircies', temperatureC: 13 });
    expect(resolvedLabel).toBe('1 Rue de la Paix 75002 Paris');
    expect(daily.map((d) => [d.dateIso, d.condition, d.tempMaxC, d.tempMinC])).toEqual([
      ['2026-03-02', 'favorable', 15, 3],
      ['2026-03-03', 'pluie', 11, -2],
      ['2026-03-04', 'favorable', 10, 1],
      ['2026-03-05', 'neige', 2, -5],
      ['2026-03-06', 'orage', 16, 8],
      ['2026-03-07', 'brouillard', 8, 2],
      ['2026-03-08', 'favorable', 10, 0],
    ]);
    expect(daily[6].label).toBe('ensoleillé'); // no code that day
    expect(await fake.requests()).toEqual([
      { service: 'search', path: '/search/', query: '?q=1%20rue%20de%20la%20Paix%2C%20Paris&limit=1' },
      {
        service: 'forecast',
        path: '/v1/forecast',
        query:
          '?latitude=48.8566&longitude=2.3522&current=temperature_2m%2Cweather_code' +
          '&daily=weather_code%2Ctemperature_2m_max%2Ctemperature_2m_min&timezone=auto&forecast_days=7',
      },
    ]);
  });

  it('keeps an answer one hour, for the address however it is written', async () => {
    expect((await getMeteo('  Rue des Lilas, LYON ')).ok).toBe(true);
    expect([...storage.keys()]).toEqual([cleCacheMeteo('rue des lilas, lyon')]);
    vi.setSystemTime(new Date('2026-03-02T08:59:00Z'));
    expect((await getMeteo('rue des lilas, lyon')).ok).toBe(true);
    expect(await fake.requests()).toHaveLength(2);
    vi.setSystemTime(new Date('2026-03-02T09:01:00Z'));
    await fake.script({ service: 'forecast', body: { current: { temperature_2m: -2.5 }, daily: {} } });
    const refetched = await getMeteo('Rue des Lilas, Lyon');
    expect(refetched.ok && refetched.bundle.today).toEqual({ condition: 'favorable', icon: 'cloud', label: 'couvert', temperatureC: -2 });
    expect(await fake.requests()).toHaveLength(4);
    expect(JSON.parse(storage.get(cleCacheMeteo('rue des lilas, lyon'))!).at).toBe(Date.parse('2026-03-02T09:01:00Z'));
  });

  it('asks nothing for an address under three characters', async () => {
    for (const adresse of ['', '  ab  ', null]) expect(await getMeteo(adresse)).toEqual({ ok: false, reason: 'no-address' });
    expect(await fake.requests()).toEqual([]);
  });

  const failures: Array<[string, ScriptedWeatherAnswer, string]> = [
    ['an unknown address', { service: 'search', body: { type: 'FeatureCollection', features: [] } }, 'geocode'],
    ['a geocoder error status', { service: 'search', status: 500, body: { error: 'x' } }, 'geocode'],
    ['a geocoder answer that is not JSON', { service: 'search', body: '<html>', contentType: 'text/html' }, 'network'],
    ['no answer from the geocoder', { service: 'search', mode: 'drop' }, 'network'],
    ['a forecast error status', { service: 'forecast', status: 503, body: { error: 'busy' } }, 'network'],
    ['a forecast that is not JSON', { service: 'forecast', body: 'oops', contentType: 'text/plain' }, 'network'],
    ['a forecast without current weather', { service: 'forecast', body: { daily: { time: [] } } }, 'network'],
    ['a forecast without days', { service: 'forecast', body: { current: { weather_code: 0 } } }, 'network'],
    ['no answer from the forecast', { service: 'forecast', mode: 'drop' }, 'network'],
  ];

  it.each(failures)('%s gives "%s"', async (_nom, answer, reason) => {
    await fake.script(answer);
    expect(await getMeteo('12 place Bellecour, Lyon')).toEqual({ ok: false, reason });
    expect(storage.size).toBe(0);
  });

  it('a stopped service gives "network"', async () => {
    await fake.stop();
    expect(await getMeteo('12 place Bellecour, Lyon')).toEqual({ ok: false, reason: 'network' });
  });
});
