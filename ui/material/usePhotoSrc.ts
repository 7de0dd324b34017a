import { useEffect, useState } from 'react';
import { resolvePhotoSrc } from '../children';

/** The display address of a stored photo; null while it resolves and when there is no picture. */
export function usePhotoSrc(photoPath: string | null): string | null {
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    setSrc(null);
    resolvePhotoSrc(photoPath)
      .then((resolved) => current && setSrc(resolved))
      .catch((error: unknown) => console.warn('[material] photo address failed:', error));
    return () => {
      current = false;
    };
  }, [photoPath]);
  return src;
}
