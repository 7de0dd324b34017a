import { useEffect, useState } from 'react';
import {
  dataUrlThumbnailPath,
  isDataUrl,
  isShowableDataUrl,
  isStoredPhotoPath,
  localDataFolder,
  makeThumbnail,
  resolvePhotoSrc,
  resolvedLocalDataFolder,
  storedPictureAddress,
  storedThumbnailPath,
} from './photoStorage';

/**
 * The display address of a stored photo at full size (a dialog's preview); null while it
 * resolves, when there is no picture and when it cannot be read. An answer for an earlier path is
 * never shown for the current one.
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

/** The local data folder, resolved once for the whole page; null until it is known. */
function useLocalDataFolder(): string | null {
  const [folder, setFolder] = useState(resolvedLocalDataFolder);
  useEffect(() => {
    if (folder !== null) return;
    let current = true;
    localDataFolder().then(
      (known) => current && setFolder(known),
      // Not worth a message: the pictures then show as their placeholders, and nothing is lost.
      (error: unknown) => console.warn('[photo] local data folder not resolved:', error),
    );
    return () => {
      current = false;
    };
  }, [folder]);
  return folder;
}

/** A data URL's thumbnail path once its digest is known: undefined while it is worked out. */
function useDataUrlThumbnail(photoPath: string | null): string | null | undefined {
  const [known, setKnown] = useState<{ path: string; thumb: string | null } | null>(null);
  const isData = photoPath !== null && isDataUrl(photoPath);
  useEffect(() => {
    if (!isData) return;
    let current = true;
    dataUrlThumbnailPath(photoPath!).then(
      (thumb) => current && setKnown({ path: photoPath!, thumb }),
      () => current && setKnown({ path: photoPath!, thumb: null }),
    );
    return () => {
      current = false;
    };
  }, [isData, photoPath]);
  if (!isData) return null;
  return known?.path === photoPath ? known.thumb : undefined;
}

export interface PictureImage {
  src: string;
  /** For the image's error event: a missing thumbnail gives way to the picture itself. */
  onError: () => void;
}

/**
 * What a list, a card or an avatar shows of a stored picture: its thumbnail, built from the local
 * data folder known to the page. When the thumbnail is missing (not made yet after an upgrade or
 * a restore) the picture itself shows instead, and the host makes the thumbnail for next time.
 * Null while the address is worked out and when there is no picture to show.
 */
export function useThumbnail(photoPath: string | null): PictureImage | null {
  const folder = useLocalDataFolder();
  const dataThumb = useDataUrlThumbnail(photoPath);
  const [fellBack, setFellBack] = useState<string | null>(null);
  if (!photoPath) return null;

  let full: string | null = null;
  let thumb: string | null = null;
  if (isDataUrl(photoPath)) {
    if (!isShowableDataUrl(photoPath) || dataThumb === undefined) return null;
    full = photoPath;
    thumb = dataThumb;
  } else if (isStoredPhotoPath(photoPath)) {
    full = photoPath;
    thumb = storedThumbnailPath(photoPath);
  }
  if (full === null || folder === null) return null;
  const fullSrc = isDataUrl(full) ? full : storedPictureAddress(folder, full);
  const useThumb = thumb !== null && fellBack !== photoPath;
  return {
    src: useThumb ? storedPictureAddress(folder, thumb!) : fullSrc,
    onError: () => {
      if (!useThumb) return;
      setFellBack(photoPath);
      void makeThumbnail(photoPath);
    },
  };
}
