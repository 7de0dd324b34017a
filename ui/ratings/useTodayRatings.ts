// The ratings of one day for the today screen, keyed "slot id:child id", read again after every write.
import { useCallback, useEffect, useState } from 'react';
import { useAction } from '../app/kit';
import { ratingRepo, type Rating, type RatingValue } from './ratingRepo';

export const cleNotation = (plageId: number, enfantId: number) => `${plageId}:${enfantId}`;

export interface TodayRatings {
  ratingsByPlageEnfant: ReadonlyMap<string, Rating>;
  reload: () => Promise<void>;
  handleRatingChange: (plageId: number, activiteId: string, change: { enfantId: number; value: RatingValue | null }) => Promise<void>;
  handleNoteChange: (plageId: number, activiteId: string, change: { enfantId: number; note: string | null }) => Promise<void>;
}

export function useTodayRatings(date: string): TodayRatings {
  const [ratings, setRatings] = useState<ReadonlyMap<string, Rating>>(new Map());

  const [readRatings] = useAction({ tag: 'useTodayRatings reload', errorKey: 'aujourdhui.page.toast.note_error' }, async () => {
    const liste = await ratingRepo.listForDay(date);
    setRatings(new Map(liste.map((r) => [cleNotation(r.plageId, r.enfantId), r])));
  });
  const reload = useCallback(async () => {
    await readRatings();
  }, [readRatings]);

  useEffect(() => {
    void reload();
  }, [date, reload]);

  const [writeRating] = useAction(
    { tag: 'useTodayRatings rating change', errorKey: 'aujourdhui.page.toast.note_error' },
    (change: () => Promise<unknown>) => change(),
  );
  const [writeNote] = useAction(
    { tag: 'useTodayRatings note change', errorKey: 'aujourdhui.page.toast.note_error' },
    (change: () => Promise<unknown>) => change(),
  );

  // Read again whether the write took or not: the screen shows what is stored.
  const handleRatingChange = useCallback<TodayRatings['handleRatingChange']>(
    async (plageId, activiteId, { enfantId, value }) => {
      await writeRating(() =>
        value === null
          ? ratingRepo.delete(enfantId, date, plageId)
          : ratingRepo.upsert({ enfantId, planningDate: date, plageId, activiteId, value }),
      );
      await reload();
    },
    [date, writeRating, reload],
  );

  const handleNoteChange = useCallback<TodayRatings['handleNoteChange']>(
    async (plageId, activiteId, { enfantId, note }) => {
      await writeNote(() => ratingRepo.upsertNote(enfantId, date, plageId, activiteId, note));
      await reload();
    },
    [date, writeNote, reload],
  );

  return { ratingsByPlageEnfant: ratings, reload, handleRatingChange, handleNoteChange };
}
