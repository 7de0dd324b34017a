import { useEffect, useState } from 'react';
import { resolvePhotoSrc } from './photoStorage';

/**
 * The display address of a stored photo; null while it resolves, when there is no picture and
 * when it cannot be read. An answer for an earlier path is never shown for the current one.
 */
export function usePhotoSrc(photoPath: string | null): string | null {
  const [resolved, setResolved] = useState<{ path: string; src: string } | null>(null);
  useEffect(() => {
    let current = true;
    resolvePhotoSrc(photoPath)
      .then((src) => {
        if (current) setResolved(src && photoPath ? { path: photoPath, src } : null);
      })
      .catch((error: unknown) => {
        if (current) setResolved(null);
        console.warn('[photo] address of a stored photo failed:', error);
      });
    return () => {
      current = false;
    };
  }, [photoPath]);
  return resolved && resolved.path === photoPath ? resolved.src : null;
}
