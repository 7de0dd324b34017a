import { describe, expect, it } from 'vitest';
import { PLAGE_TYPE_COULEURS, PLAGE_TYPE_FAMILLES, PLAGE_TYPE_STYLES } from './plageTypeStyles';
import { PLAGE_TYPES } from './plageTypes';

describe('slot kinds', () => {
  it('every kind has a style and pastels, and every kind is in exactly one legend family', () => {
    for (const kind of PLAGE_TYPES) {
      expect(PLAGE_TYPE_STYLES[kind].icon).toBeTruthy();
      expect(PLAGE_TYPE_COULEURS[kind].fond).toMatch(/^#[0-9A-F]{6}$/);
    }
    const listed = PLAGE_TYPE_FAMILLES.flatMap((f) => f.types);
    expect([...listed].sort()).toEqual([...PLAGE_TYPES].sort());
    for (const famille of PLAGE_TYPE_FAMILLES) expect(famille.types).toContain(famille.representant);
    expect(PLAGE_TYPE_STYLES.depart.label).toBe('départ');
  });
});
