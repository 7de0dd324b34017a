// The profile photo: a picture file of at most 500 KB kept as a data URL, as it was picked.
// Only JPEG, PNG and WebP bytes are taken, and the type in the data URL comes from the bytes,
// never from the file's name or its announced type.

export const PHOTO_PROFIL_MAX_OCTETS = 500 * 1024;

type ImageType = 'image/jpeg' | 'image/png' | 'image/webp';

const startsWith = (bytes: Uint8Array, prefix: readonly number[], offset = 0) =>
  bytes.length >= offset + prefix.length && prefix.every((b, i) => bytes[offset + i] === b);

/** The picture type told by the file's first bytes, or null for anything else. */
export function imageTypeOf(bytes: Uint8Array): ImageType | null {
  if (startsWith(bytes, [0xff, 0xd8, 0xff])) return 'image/jpeg';
  if (startsWith(bytes, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  // "RIFF", four bytes of length, "WEBP".
  if (startsWith(bytes, [0x52, 0x49, 0x46, 0x46]) && startsWith(bytes, [0x57, 0x45, 0x42, 0x50], 8)) return 'image/webp';
  return null;
}

/** A stored photo that may be put into an image element; anything else shows the placeholder. */
export function estPhotoAffichable(photo: string | null): photo is string {
  return photo !== null && /^data:image\/(jpeg|png|webp);base64,[A-Za-z0-9+/]+=*$/.test(photo);
}

export type PhotoChoisie = { ok: true; dataUrl: string } | { ok: false; raison: 'too_large' | 'read_error' };

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return btoa(binary);
}

/** Reads a picked file into a data URL, refusing large files and anything that is no picture. */
export async function lirePhotoProfil(file: Blob): Promise<PhotoChoisie> {
  if (file.size > PHOTO_PROFIL_MAX_OCTETS) return { ok: false, raison: 'too_large' };
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    console.error('[ProfilSection] photo read failed:', error);
    return { ok: false, raison: 'read_error' };
  }
  const type = imageTypeOf(bytes);
  if (type === null) return { ok: false, raison: 'read_error' };
  return { ok: true, dataUrl: `data:${type};base64,${toBase64(bytes)}` };
}
