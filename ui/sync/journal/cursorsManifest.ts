// The manifest each device publishes: for every other device, how many of its segments it has
// consumed without a gap. An owner deletes a segment once every peer's manifest covers it.

export interface CursorsManifest {
  version: 1;
  deviceUuid: string;
  acked: Record<string, number>;
}

export function encodeCursorsManifest(manifest: CursorsManifest): Uint8Array {
  const { version, deviceUuid, acked } = manifest;
  return new TextEncoder().encode(JSON.stringify({ version, deviceUuid, acked }));
}

/** The manifest, or null when the bytes are not one; members that are no count are dropped. */
export function decodeCursorsManifest(bytes: Uint8Array): CursorsManifest | null {
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder('utf-8').decode(bytes));
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const o = value as Record<string, unknown>;
  if (o.version !== 1 || typeof o.deviceUuid !== 'string') return null;
  if (typeof o.acked !== 'object' || o.acked === null || Array.isArray(o.acked)) return null;
  const acked: Record<string, number> = {};
  for (const [device, n] of Object.entries(o.acked as Record<string, unknown>)) {
    if (typeof n === 'number' && Number.isInteger(n) && n >= 0) acked[device] = n;
  }
  return { version: 1, deviceUuid: o.deviceUuid, acked };
}
