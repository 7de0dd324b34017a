import { describe, expect, it } from 'vitest';
import core from '../../data/catalogue/core.json';
import seasonal from '../../data/catalogue/seasonal.json';
import enCore from '../../data/catalogue/en/core.json';
import enSeasonal from '../../data/catalogue/en/seasonal.json';
import esCore from '../../data/catalogue/es/core.json';
import esSeasonal from '../../data/catalogue/es/seasonal.json';
import deCore from '../../data/catalogue/de/core.json';
import deSeasonal from '../../data/catalogue/de/seasonal.json';

type Texts = Record<(typeof FIELDS)[number], string>;
const FIELDS = ['titre', 'materiel_texte', 'deroule', 'benefices', 'variations', 'conseils_securite'] as const;

const overlays: [string, string, Record<string, Texts>, { id: string }[]][] = [
  ['en', 'core', enCore, core],
  ['en', 'seasonal', enSeasonal, seasonal],
  ['es', 'core', esCore, core],
  ['es', 'seasonal', esSeasonal, seasonal],
  ['de', 'core', deCore, core],
  ['de', 'seasonal', deSeasonal, seasonal],
];

const steps = (text: string) => text.split('\n').filter((l) => l.trim() !== '');

describe.each(overlays)('%s %s activity texts', (_lang, _name, overlay, french) => {
  const frenchById = new Map(french.map((a) => [a.id, a as unknown as Texts & { id: string }]));

  it('covers every activity, in catalogue order, with exactly the six texts', () => {
    expect(Object.keys(overlay)).toEqual(french.map((a) => a.id));
    for (const texts of Object.values(overlay)) expect(Object.keys(texts).sort()).toEqual([...FIELDS].sort());
  });

  it('has a text wherever the French has one, and no safety advice where the French has none', () => {
    for (const [id, texts] of Object.entries(overlay)) {
      const fr = frenchById.get(id)!;
      for (const field of FIELDS) {
        const frenchEmpty = fr[field].trim() === '';
        expect(texts[field].trim() === '', `${id}.${field}`).toBe(frenchEmpty);
      }
    }
  });

  it('keeps the numbered steps of the French', () => {
    for (const [id, texts] of Object.entries(overlay)) {
      const lines = steps(texts.deroule);
      expect(lines.length, id).toBe(steps(frenchById.get(id)!.deroule).length);
      lines.forEach((line, i) => expect(line, id).toMatch(new RegExp(`^${i + 1}\\. \\S`)));
    }
  });

  it('is written for each activity, not copied from the French or between activities', () => {
    const seen = new Map<string, string>();
    for (const [id, texts] of Object.entries(overlay)) {
      expect(texts.deroule, id).not.toBe(frenchById.get(id)!.deroule);
      expect(texts.benefices, id).not.toBe(frenchById.get(id)!.benefices);
      for (const field of ['benefices', 'variations', 'deroule'] as const) {
        const other = seen.get(texts[field]);
        expect(other, `${id}.${field} repeats ${other}`).toBeUndefined();
        seen.set(texts[field], id);
      }
      expect(JSON.stringify(texts)).not.toMatch(/\bTODO\b|\bXXX\b|[Ll]orem/);
    }
  });
});
