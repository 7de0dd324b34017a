// The weather at the childminder's address: the address geocoded, today's weather and a 7-day
// forecast from the forecast service, WMO codes turned into a few conditions, and each answer
// kept an hour in local storage. Every failure ends in a reason, never an exception: the screens
// then show no forecast and plan without one.
import { intlLocale } from '../app/i18n';
import { invoke, type HostCommands } from '../host';
import type { MeteoPlanning } from './records';

export type ConditionMeteo = 'favorable' | 'brouillard' | 'pluie' | 'neige' | 'orage' | 'indisponible';
export type IconeMeteo = 'sun' | 'cloud-sun' | 'cloud' | 'cloud-fog' | 'cloud-rain' | 'cloud-snow' | 'cloud-lightning' | 'question';

export interface MeteoDuCode {
  condition: ConditionMeteo;
  icon: IconeMeteo;
  label: string;
}

export interface MeteoActuelle extends MeteoDuCode {
  temperatureC: number | null;
}

export interface MeteoJour extends MeteoDuCode {
  dateIso: string;
  tempMaxC: number;
  tempMinC: number;
}

export interface MeteoBundle {
  today: MeteoActuelle;
  daily: MeteoJour[];
  resolvedLabel: string;
}

export type RaisonSansMeteo = 'no-address' | 'network' | 'geocode';

export type ResultatMeteo = { ok: true; bundle: MeteoBundle } | { ok: false; reason: RaisonSansMeteo };

export const METEO_INDISPONIBLE: Readonly<MeteoActuelle> = Object.freeze({
  condition: 'indisponible',
  icon: 'question',
  temperatureC: null,
  label: 'météo indisponible',
});

export const CLE_CACHE_METEO = 'mrbu_meteo_';
const DUREE_CACHE_MS = 60 * 60 * 1000;
const LONGUEUR_CLE_ADRESSE = 80;
const LONGUEUR_ADRESSE_MIN = 3;

const meteo = (condition: ConditionMeteo, icon: IconeMeteo, label: string): MeteoDuCode => ({ condition, icon, label });

/** The weather of a WMO code; an unknown or missing code is an overcast sky. */
export function meteoDuCodeWmo(code: number | null | undefined): MeteoDuCode {
  if (typeof code !== 'number') return meteo('favorable', 'cloud', 'couvert');
  const entre = (bas: number, haut: number) => code >= bas && code <= haut;
  if (code === 0) return meteo('favorable', 'sun', 'ensoleillé');
  if (entre(1, 2)) return meteo('favorable', 'cloud-sun', 'éclaircies');
  if (code === 3) return meteo('favorable', 'cloud', 'nuageux');
  if (code === 45 || code === 48) return meteo('brouillard', 'cloud-fog', 'brouillard');
  if (entre(51, 67) || entre(80, 82)) return meteo('pluie', 'cloud-rain', 'pluie');
  if (entre(71, 77) || code === 85 || code === 86) return meteo('neige', 'cloud-snow', 'neige');
  if (entre(95, 99)) return meteo('orage', 'cloud-lightning', 'orage');
  return meteo('favorable', 'cloud', 'couvert');
}

// The labels stay French in the records and in the hour's cache (answers stored before a
// language change are read back as they are); screens name them through these keys.
const CLES_LIBELLE_METEO: Readonly<Record<string, string>> = {
  ensoleillé: 'planning.meteo.ensoleille',
  éclaircies: 'planning.meteo.eclaircies',
  nuageux: 'planning.meteo.nuageux',
  brouillard: 'planning.meteo.brouillard',
  pluie: 'planning.meteo.pluie',
  neige: 'planning.meteo.neige',
  orage: 'planning.meteo.orage',
  couvert: 'planning.meteo.couvert',
};

/** A weather label in the interface language; a label of unknown origin is shown as it is. */
export function libelleMeteo(label: string, t: (key: string) => string): string {
  const key = CLES_LIBELLE_METEO[label];
  return key ? t(key) : label;
}

/** A temperature in whole degrees as the language writes it: "12 °C", in English "12°C". */
export function formatTemperature(celsius: number, locale: string = intlLocale()): string {
  return new Intl.NumberFormat(intlLocale(locale), { style: 'unit', unit: 'celsius', maximumFractionDigits: 0 }).format(Math.round(celsius) || 0);
}

/** The weather the planner uses for a condition; nothing when there is no forecast to use. */
export function conditionMeteoPlanning(condition: string): MeteoPlanning | undefined {
  if (condition === 'favorable') return 'favorable';
  if (condition === 'pluie' || condition === 'orage') return 'pluie';
  if (condition === 'neige' || condition === 'brouillard') return 'froid';
  return undefined;
}

export function cleCacheMeteo(adresse: string): string {
  return CLE_CACHE_METEO + adresse.trim().toLowerCase().slice(0, LONGUEUR_CLE_ADRESSE);
}

function stockage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // storage refused: no cache
  }
}

function lireCache(adresse: string): MeteoBundle | null {
  try {
    const texte = stockage()?.getItem(cleCacheMeteo(adresse));
    if (!texte) return null;
    const entree = JSON.parse(texte) as { at?: unknown; data?: MeteoBundle };
    if (typeof entree.at !== 'number' || !entree.data) return null;
    return Date.now() - entree.at <= DUREE_CACHE_MS ? entree.data : null;
  } catch {
    return null; // an unreadable entry counts as absent
  }
}

function ecrireCache(adresse: string, bundle: MeteoBundle): void {
  try {
    stockage()?.setItem(cleCacheMeteo(adresse), JSON.stringify({ at: Date.now(), data: bundle }));
  } catch {
    // a full or refused storage only costs the next request
  }
}

type AdressesServices = HostCommands['weather_service_urls']['result'];

let services: Promise<AdressesServices> | null = null;

/** Where the two services are: a setting of the build, given by the host once per page. */
function adressesServices(): Promise<AdressesServices> {
  services ??= invoke('weather_service_urls').catch((error: unknown) => {
    services = null; // asked again next time
    throw error;
  });
  return services;
}

/** Test seam: forgets the addresses learnt from the host. */
export function _resetMeteoServices(): void {
  services = null;
}

const sansBarreFinale = (base: string) => base.replace(/\/+$/, '');

type Reponse = { status: 'ok'; json: unknown } | { status: 'erreur'; code: number } | { status: 'reseau' };

async function demander(url: string): Promise<Reponse> {
  let reponse: Response;
  try {
    reponse = await fetch(url);
  } catch (error) {
    console.warn('[meteo] request failed:', url, error);
    return { status: 'reseau' };
  }
  if (!reponse.ok) {
    console.warn('[meteo] service answered', reponse.status, url);
    return { status: 'erreur', code: reponse.status };
  }
  try {
    return { status: 'ok', json: await reponse.json() };
  } catch (error) {
    console.warn('[meteo] answer is not JSON:', url, error);
    return { status: 'reseau' };
  }
}

interface Lieu {
  latitude: number;
  longitude: number;
  label: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function lireLieu(json: unknown): Lieu | null {
  const feature = isObject(json) && Array.isArray(json.features) ? json.features[0] : undefined;
  if (!isObject(feature) || !isObject(feature.geometry)) return null;
  const [longitude, latitude] = Array.isArray(feature.geometry.coordinates) ? feature.geometry.coordinates : [];
  if (typeof longitude !== 'number' || typeof latitude !== 'number') return null;
  const label = isObject(feature.properties) && typeof feature.properties.label === 'string' ? feature.properties.label : '';
  return { latitude, longitude, label };
}

const arrondi = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? Math.round(v) : null);
const valeurA = (liste: unknown, i: number): unknown => (Array.isArray(liste) ? liste[i] : undefined);

function lirePrevisions(json: Record<string, unknown>, label: string): MeteoBundle {
  const current = json.current as Record<string, unknown>;
  const daily = json.daily as Record<string, unknown>;
  const jours = Array.isArray(daily.time) ? daily.time : [];
  return {
    today: { ...meteoDuCodeWmo(current.weather_code as number | undefined), temperatureC: arrondi(current.temperature_2m) },
    daily: jours.map((dateIso, i) => ({
      dateIso: String(dateIso),
      ...meteoDuCodeWmo((valeurA(daily.weather_code, i) as number | undefined) ?? 0),
      tempMaxC: arrondi(valeurA(daily.temperature_2m_max, i)) ?? 0,
      tempMinC: arrondi(valeurA(daily.temperature_2m_min, i)) ?? 0,
    })),
    resolvedLabel: label,
  };
}

function urlPrevisions(base: string, lieu: Lieu): string {
  const query = new URLSearchParams([
    ['latitude', String(lieu.latitude)],
    ['longitude', String(lieu.longitude)],
    ['current', 'temperature_2m,weather_code'],
    ['daily', 'weather_code,temperature_2m_max,temperature_2m_min'],
    ['timezone', 'auto'],
    ['forecast_days', '7'],
  ]);
  return `${sansBarreFinale(base)}/v1/forecast?${query.toString()}`;
}

/** Today's weather and the forecast at the address, from the hour's cache when it has them. */
export async function getMeteo(adresse: string | null | undefined): Promise<ResultatMeteo> {
  if (!adresse || adresse.trim().length < LONGUEUR_ADRESSE_MIN) return { ok: false, reason: 'no-address' };
  const enCache = lireCache(adresse);
  if (enCache) return { ok: true, bundle: enCache };
  let bases: AdressesServices;
  try {
    bases = await adressesServices();
  } catch (error) {
    console.error('[meteo] service addresses unknown:', error);
    return { ok: false, reason: 'network' };
  }
  const geo = await demander(`${sansBarreFinale(bases.geocoder)}/search/?q=${encodeURIComponent(adresse)}&limit=1`);
  if (geo.status === 'reseau') return { ok: false, reason: 'network' };
  const lieu = geo.status === 'ok' ? lireLieu(geo.json) : null;
  if (!lieu) return { ok: false, reason: 'geocode' };
  const prevision = await demander(urlPrevisions(bases.forecast, lieu));
  if (prevision.status !== 'ok' || !isObject(prevision.json)) return { ok: false, reason: 'network' };
  if (!isObject(prevision.json.current) || !isObject(prevision.json.daily)) {
    console.warn('[meteo] forecast without current or daily weather');
    return { ok: false, reason: 'network' };
  }
  const bundle = lirePrevisions(prevision.json, lieu.label);
  ecrireCache(adresse, bundle);
  return { ok: true, bundle };
}
