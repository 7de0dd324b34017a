// @vitest-environment jsdom
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../app/i18n';
import { ratingRepo } from './ratingRepo';
import { useTodayRatings, type TodayRatings } from './useTodayRatings';

vi.mock('./ratingRepo', () => ({
  ratingRepo: { listForDay: vi.fn(), upsert: vi.fn(), upsertNote: vi.fn(), delete: vi.fn() },
}));

const repo = vi.mocked(ratingRepo);

beforeAll(() => changeLanguage('fr'));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.clearAllMocks();
});

describe('useTodayRatings', () => {
  // A refused rating and a refused note share one toast; the console line tells which write failed.
  it.each<[string, string, (r: TodayRatings) => Promise<void>]>([
    ['a rating', '[useTodayRatings] rating change failed:', (r) => r.handleRatingChange(3, 'peinture', { enfantId: 7, value: 'LOVED' })],
    ['a removed rating', '[useTodayRatings] rating change failed:', (r) => r.handleRatingChange(3, 'peinture', { enfantId: 7, value: null })],
    ['a note', '[useTodayRatings] note change failed:', (r) => r.handleNoteChange(3, 'peinture', { enfantId: 7, note: 'a adoré' })],
  ])('logs a refused write of %s as "%s", then reads the day again', async (_, line, change) => {
    const refusal = new Error('database is locked');
    repo.listForDay.mockResolvedValue([]);
    repo.upsert.mockRejectedValue(refusal);
    repo.upsertNote.mockRejectedValue(refusal);
    repo.delete.mockRejectedValue(refusal);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(() => useTodayRatings('2026-12-17'));
    await waitFor(() => expect(repo.listForDay).toHaveBeenCalledTimes(1));

    await act(() => change(result.current));
    expect(logged.mock.calls).toEqual([[line, refusal]]);
    expect(repo.listForDay).toHaveBeenCalledTimes(2);
  });

  it('logs an unreadable day as the reload failure', async () => {
    const refusal = new Error('no such table: ratings');
    repo.listForDay.mockRejectedValue(refusal);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderHook(() => useTodayRatings('2026-12-17'));
    await waitFor(() => expect(logged).toHaveBeenCalledWith('[useTodayRatings] reload failed:', refusal));
  });
});
