import { describe, expect, it } from 'vitest';
import { estHeureComplete, findOverlaps, toMinutes } from './heures';
import { lireNombreBorne } from './nombreBorne';
import { placeBloc } from './timeline';

describe('times of day', () => {
  it.each([
    ['09:30', 570],
    ['00:00', 0],
    ['23:59', 1439],
    ['8', 480],
    ['', 0],
    [':15', 15],
  ])('toMinutes(%j) is %d', (text, minutes) => {
    expect(toMinutes(text)).toBe(minutes);
  });

  it('gives NaN for a part that is no number, so every comparison with it is false', () => {
    const broken = toMinutes('9h:00');
    expect(broken).toBeNaN();
    expect(broken < 600 || broken >= 600).toBe(false);
  });

  it.each([
    ['07:30', true],
    ['23:59', true],
    ['', false],
    ['7:30', false],
    ['9h', false],
    ['24:00', false],
    ['12:60', false],
  ])('estHeureComplete(%j) is %s', (text, complete) => {
    expect(estHeureComplete(text)).toBe(complete);
  });
});

describe('findOverlaps', () => {
  const plage = (id: number, heure_debut: string, heure_fin: string) => ({ id, heure_debut, heure_fin });

  it.each([
    ['slots that only touch', [plage(1, '09:00', '10:00'), plage(2, '10:00', '11:00')], []],
    ['slots that share half an hour', [plage(1, '09:00', '10:00'), plage(2, '09:30', '10:30')], [1, 2]],
    ['a slot inside another', [plage(1, '09:00', '12:00'), plage(2, '10:00', '10:30'), plage(3, '12:00', '13:00')], [1, 2]],
    ['the same slot twice, in reverse order', [plage(2, '14:00', '15:00'), plage(1, '14:00', '15:00')], [1, 2]],
    ['absent entries among them', [null, plage(1, '09:00', '10:00'), undefined, plage(2, '09:59', '10:01')], [1, 2]],
  ])('%s', (_case, plages, ids) => {
    expect([...findOverlaps(plages)].sort()).toEqual(ids);
  });
});

describe('bounded number field', () => {
  it.each([
    ['9', 1, 7, 7],
    ['20', 1, 14, 14],
    ['', 1, 5, 1],
    ['0', 1, 5, 1],
    ['-3', 1, 5, 1],
    ['3', 1, 5, 3],
    ['2.5', 1, 5, 2.5],
    ['abc', 1, 5, null],
  ])('%j within %d..%d keeps %j', (entry, min, max, kept) => {
    expect(lireNombreBorne(entry, min, max)).toBe(kept);
  });
});

describe('timeline blocks', () => {
  it.each([
    ['09:00', '10:00', 180, 60],
    ['09:00', '09:15', 180, 24],
    ['09:00', '09:43', 180, 43],
    ['05:30', '06:30', -30, 60],
    ['21:30', '23:00', 930, 90],
    ['10:00', '09:30', 240, 24],
  ])('%s–%s sits %d px from the top of the track, %d px high', (heure_debut, heure_fin, top, height) => {
    expect(placeBloc({ heure_debut, heure_fin })).toEqual({ top, height });
  });
});
