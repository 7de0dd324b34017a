// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Materiel } from '../material';
import type { PlagePlanifiee } from '../planning';
import { toIsoDate } from '../app/dates';
import { MaterialChecklistStore, PREFIXE_CHECKLIST } from './checklistStore';
import { prochainJourDePresence } from './journee';
import { materielsDuJour } from './materielsDuJour';
import { SlotUndoRegistry } from './slotUndo';

const enfant = (id: number, jours: string[]) => ({ id, jours_presence: jours });

describe('prochainJourDePresence', () => {
  // Friday 6 March 2026; the spring clock change in Paris falls on Sunday 29 March.
  it.each([
    { cas: 'tomorrow', today: '2026-03-06', enfants: [enfant(1, ['samedi'])], date: '2026-03-07', offset: 1, ids: [1] },
    {
      cas: 'a Friday with children on Monday only',
      today: '2026-03-06',
      enfants: [enfant(1, ['lundi']), enfant(2, ['lundi', 'mardi'])],
      date: '2026-03-09',
      offset: 3,
      ids: [1, 2],
    },
    { cas: 'across the clock change', today: '2026-03-28', enfants: [enfant(3, ['lundi'])], date: '2026-03-30', offset: 2, ids: [3] },
    { cas: 'today itself never counts', today: '2026-03-02', enfants: [enfant(1, ['lundi'])], date: '2026-03-09', offset: 7, ids: [1] },
  ])('$cas', ({ today, enfants, date, offset, ids }) => {
    const [y, m, d] = today.split('-').map(Number);
    const r = prochainJourDePresence(new Date(y, m - 1, d, 23, 30), enfants);
    expect(r && { date: toIsoDate(r.date), offset: r.offset, ids: r.enfantIds }).toEqual({ date, offset, ids });
  });

  it('gives null when nobody comes within 14 days, or nobody at all', () => {
    expect(prochainJourDePresence(new Date(2026, 2, 2), [])).toBeNull();
    expect(prochainJourDePresence(new Date(2026, 2, 2), [enfant(1, [])])).toBeNull();
    expect(prochainJourDePresence(new Date(2026, 2, 2), [enfant(1, ['lundi'])], 6)).toBeNull();
  });
});

describe('MaterialChecklistStore', () => {
  afterEach(() => localStorage.clear());

  it.each([
    ['a missing entry', null, []],
    ['invalid JSON', '{oops', []],
    ['a value that is not a list', '{"1":true}', []],
    ['a list with other things in it', '[3,"4",null,5]', [3, 5]],
  ])('reads %s', (_cas, stored, ids) => {
    if (stored !== null) localStorage.setItem(`${PREFIXE_CHECKLIST}2026-03-03`, stored);
    expect([...MaterialChecklistStore.read('2026-03-03')]).toEqual(ids);
  });

  it('writes the whole set and purges only earlier dates of its own prefix', () => {
    MaterialChecklistStore.write('2026-03-01', new Set([1]));
    MaterialChecklistStore.write('2026-03-03', new Set([2, 7]));
    MaterialChecklistStore.write('2026-03-04', new Set([9]));
    localStorage.setItem('mrbu-language', 'fr');
    MaterialChecklistStore.purge('2026-03-03');
    expect(Object.keys(localStorage).sort()).toEqual([`${PREFIXE_CHECKLIST}2026-03-03`, `${PREFIXE_CHECKLIST}2026-03-04`, 'mrbu-language']);
    expect(localStorage.getItem(`${PREFIXE_CHECKLIST}2026-03-03`)).toBe('[2,7]');
  });

  it('never throws when storage refuses', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(() => MaterialChecklistStore.write('2026-03-03', new Set([1]))).not.toThrow();
    expect(MaterialChecklistStore.read('2026-03-03').size).toBe(0);
    vi.restoreAllMocks();
  });
});

describe('SlotUndoRegistry', () => {
  afterEach(() => vi.useRealTimers());
  const plage = (titre: string): PlagePlanifiee => ({
    plageHoraireId: 4,
    heureDebut: '09:30',
    heureFin: '10:00',
    type: 'activite_dirigee',
    nom: '',
    activite: { activiteId: titre, titre, themes: [], enfantsConcernes: [], duree: 20, materielRequis: [], raisonsDuChoix: [] },
  });

  it('keeps one step for 10 seconds from the last change; a second change remembers the intermediate slot', () => {
    vi.useFakeTimers();
    const changes = vi.fn();
    const reg = new SlotUndoRegistry(changes);
    reg.registerUndo(4, plage('matin'));
    vi.advanceTimersByTime(6000);
    reg.registerUndo(4, plage('premier remplacement'));
    vi.advanceTimersByTime(9999);
    expect(reg.canUndo(4)).toBe(true);
    expect(reg.consumeUndo(4)?.activite?.titre).toBe('premier remplacement');
    expect(reg.canUndo(4)).toBe(false);
    expect(reg.consumeUndo(4)).toBeUndefined();

    reg.registerUndo(4, plage('matin'));
    vi.advanceTimersByTime(10_000);
    expect(reg.canUndo(4)).toBe(false);
    const avant = changes.mock.calls.length;
    reg.registerUndo(5, plage('x'));
    reg.resetAll();
    expect(reg.canUndo(5)).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
    expect(changes.mock.calls.length).toBe(avant + 2);
  });
});

describe('materielsDuJour', () => {
  const m = (id: number, nom: string): Materiel => ({ id, nom, themes: [], est_disponible: true }) as unknown as Materiel;
  const slot = (activiteId: string, materielRequis: string[]): PlagePlanifiee => ({
    plageHoraireId: 1,
    heureDebut: '09:00',
    heureFin: '10:00',
    type: 'activite_dirigee',
    nom: '',
    activite: { activiteId, titre: activiteId, themes: [], enfantsConcernes: [], duree: 30, materielRequis, raisonsDuChoix: [] },
  });

  it('lists each material once, by French name order, through the mapping or the shared words', () => {
    const materiels = [m(1, 'Papier crépon'), m(2, 'Éponges'), m(3, 'ballons'), m(4, 'Zèbre en bois')];
    const mapping = new Map([['A', [3, 99]]]);
    const liste = materielsDuJour([slot('A', ['rien à voir']), slot('B', ['feuilles de papier', 'éponges']), slot('C', ['papier'])], materiels, mapping);
    expect(liste.map((x) => x.nom)).toEqual(['ballons', 'Éponges', 'Papier crépon']);
  });
});
