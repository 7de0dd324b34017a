// The ratings of one day for the today screen, keyed "slot id:child id", read again after every write.
import { useCallback, useEffect, useRef, useState } from 'react';
import { ratingRepo, type Rating, type RatingValue } from './ratingRepo';

export const cleNotation = (plageId: number, enfantId: number) => `${plageId}:${enfantId}`;

export interface TodayRatings {
  ratingsByPlageEnfant: ReadonlyMap<string, Rating>;
  reload: () => Promise<void>;
  handleRatingChange: (plageId: number, activiteId: string, change: { enfantId: number; value: RatingValue | null }) => Promise<void>;
  handleNoteChange: (plageId: number, activiteId: string, change: { enfantId: number; note: string | null }) => Promise<void>;
}

export function useTodayRatings(date: string, onError: (error: unknown) => void): TodayRatings {
  const [ratings, setRatings] = useState<ReadonlyMap<string, Rating>>(new Map());
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;

  const echec = useCallback((tag: string, error: unknown) => {
    console.error(`[useTodayRatings] ${tag} failed:`, error);
    onErrorRef.current(error);
  }, []);

  const reload = useCallback(async () => {
    try {
      const liste = await ratingRepo.listForDay(date);
      setRatings(new Map(liste.map((r) => [cleNotation(r.plageId, r.enfantId), r])));
    } catch (error) {
      echec('reload', error);
    }
  }, [date, echec]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const handleRatingChange = useCallback<TodayRatings['handleRatingChange']>(
    async (plageId, activiteId, { enfantId, value }) => {
      try {
        if (value === null) await ratingRepo.delete(enfantId, date, plageId);
        else await ratingRepo.upsert({ enfantId, planningDate: date, plageId, activiteId, value });
      } catch (error) {
        echec('rating change', error);
      }
      await reload();
    },
    [date, echec, reload],
  );

  const handleNoteChange = useCallback<TodayRatings['handleNoteChange']>(
    async (plageId, activiteId, { enfantId, note }) => {
      try {
        await ratingRepo.upsertNote(enfantId, date, plageId, activiteId, note);
      } catch (error) {
        echec('note change', error);
      }
      await reload();
    },
    [date, echec, reload],
  );

  return { ratingsByPlageEnfant: ratings, reload, handleRatingChange, handleNoteChange };
}
