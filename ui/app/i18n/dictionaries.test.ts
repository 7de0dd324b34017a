import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { dictionaries, LANGUAGES } from './dictionaries';
import inventory from './keyInventory.fixture.json';

const i18nRoot = resolve(__dirname, '../../../data/i18n');
const placeholders = (text: string) => [...text.matchAll(/\{\{\s*([^{}\s]+)\s*\}\}/g)].map((m) => m[1]).sort();

describe('dictionaries', () => {
  it('French holds exactly the keys the interface looks up, none empty', () => {
    const fr = dictionaries.fr!;
    expect(Object.keys(fr).sort()).toEqual([...inventory].sort());
    expect(Object.entries(fr).filter(([, text]) => text.trim() === '')).toEqual([]);
  });

  describe.each(LANGUAGES.filter((l) => l !== 'fr'))('%s', (lang) => {
    // Only a language whose folder does not exist yet may be skipped.
    it.skipIf(!existsSync(join(i18nRoot, lang)))('has the French keys, the same placeholders and no empty text', () => {
      const fr = dictionaries.fr!;
      const other = dictionaries[lang] ?? {};
      expect(Object.keys(other).sort()).toEqual(Object.keys(fr).sort());
      const mismatched = Object.keys(fr).filter((k) => placeholders(fr[k]).join() !== placeholders(other[k] ?? '').join());
      expect(mismatched).toEqual([]);
      expect(Object.entries(other).filter(([, text]) => text.trim() === '')).toEqual([]);
    });
  });
});
