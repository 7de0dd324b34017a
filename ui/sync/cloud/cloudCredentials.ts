// The stored cloud connections: one row per provider in `cloud_credentials`, its tokens in
// envelopes of the device key. The row updated last is the active connection.
import { getDb } from '../../db';
import type { CloudCredentials } from './cloudProvider';
import { decryptWithDeviceKey, encryptWithDeviceKey } from './deviceKey';

export interface CloudConnection {
  provider: string;
  deviceUuid: string;
  folderId: string;
  credentials: CloudCredentials;
  createdAt: string;
  updatedAt: string;
}

export interface CloudConnectionSummary {
  provider: string;
  updatedAt: string;
  folderId: string;
}

export interface StoredConnection {
  provider: string;
  deviceUuid: string;
  folderId: string;
  credentials: CloudCredentials;
}

interface CredentialRow {
  provider: string;
  refresh_token_enc: string;
  access_token_enc: string | null;
  access_token_expires_at: string | null;
  folder_id: string | null;
  device_uuid: string;
  created_at: string;
  updated_at: string;
}

/** Adds the provider's row or replaces it; `created_at` stays that of the first connection. */
export async function saveCloudCredentials(key: CryptoKey, connection: StoredConnection): Promise<void> {
  const { accessToken, refreshToken, expiresAt } = connection.credentials;
  const refreshEnc = await encryptWithDeviceKey(key, refreshToken);
  const accessEnc = accessToken === '' ? null : await encryptWithDeviceKey(key, accessToken);
  const now = new Date().toISOString();
  await (await getDb()).execute(
    `INSERT INTO cloud_credentials
       (provider, refresh_token_enc, access_token_enc, access_token_expires_at, folder_id, device_uuid, created_at, updated_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $7)
     ON CONFLICT(provider) DO UPDATE SET
       refresh_token_enc = excluded.refresh_token_enc,
       access_token_enc = excluded.access_token_enc,
       access_token_expires_at = excluded.access_token_expires_at,
       folder_id = excluded.folder_id,
       device_uuid = excluded.device_uuid,
       updated_at = excluded.updated_at`,
    [connection.provider, refreshEnc, accessEnc, expiresAt, connection.folderId, connection.deviceUuid, now],
  );
}

/** The provider's connection with its tokens deciphered, or null; an unreadable envelope fails. */
export async function loadCloudCredentials(key: CryptoKey, provider: string): Promise<CloudConnection | null> {
  const rows = await (await getDb()).select<CredentialRow>('SELECT * FROM cloud_credentials WHERE provider = $1', [provider]);
  const row = rows[0];
  if (!row) return null;
  return {
    provider: row.provider,
    deviceUuid: row.device_uuid,
    folderId: row.folder_id ?? '',
    credentials: {
      refreshToken: await decryptWithDeviceKey(key, row.refresh_token_enc),
      accessToken: row.access_token_enc === null ? '' : await decryptWithDeviceKey(key, row.access_token_enc),
      expiresAt: row.access_token_expires_at ?? '',
    },
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
}

/** Every connection without its tokens, the active one first. */
export async function listCloudConnections(): Promise<CloudConnectionSummary[]> {
  const rows = await (await getDb()).select<{ provider: string; updated_at: string; folder_id: string | null }>(
    'SELECT provider, updated_at, folder_id FROM cloud_credentials ORDER BY updated_at DESC, provider',
  );
  return rows.map((r) => ({ provider: r.provider, updatedAt: r.updated_at, folderId: r.folder_id ?? '' }));
}

export async function deleteCloudCredentials(provider: string): Promise<void> {
  await (await getDb()).execute('DELETE FROM cloud_credentials WHERE provider = $1', [provider]);
}
