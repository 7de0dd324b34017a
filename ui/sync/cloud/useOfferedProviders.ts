import { useEffect, useState } from 'react';
import { loadCloudSettings, offeredProviders, type CloudProviderId } from './cloudSettings';

/**
 * The clouds the build offers, once the host has told (null until then). Settings the host cannot
 * give offer nothing: a sign-in could not start without them either.
 */
export function useOfferedProviders(): CloudProviderId[] | null {
  const [offered, setOffered] = useState<CloudProviderId[] | null>(null);
  useEffect(() => {
    let current = true;
    loadCloudSettings().then(
      (s) => current && setOffered(offeredProviders(s)),
      (error: unknown) => {
        console.warn('[sync] cloud settings unreadable:', error);
        if (current) setOffered([]);
      },
    );
    return () => {
      current = false;
    };
  }, []);
  return offered;
}
