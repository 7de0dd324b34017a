// The built-in activities' safety: every activity says how to run it safely, in the four
// languages, and those that hand children beads or natural objects the size of a mouth wait
// until 3 years and say why.
import { describe, expect, it } from 'vitest';
import core from '../../data/catalogue/core.json';
import seasonal from '../../data/catalogue/seasonal.json';
import enCore from '../../data/catalogue/en/core.json';
import enSeasonal from '../../data/catalogue/en/seasonal.json';
import esCore from '../../data/catalogue/es/core.json';
import esSeasonal from '../../data/catalogue/es/seasonal.json';
import deCore from '../../data/catalogue/de/core.json';
import deSeasonal from '../../data/catalogue/de/seasonal.json';

type Entree = { id: string; age_min_mois: number; materiel_texte: string; deroule: string; conseils_securite: string };
const FRANCAIS: Entree[] = [...core, ...seasonal];
const TRADUCTIONS: Record<string, Record<string, { conseils_securite: string; materiel_texte: string }>> = {
  en: { ...enCore, ...enSeasonal },
  es: { ...esCore, ...esSeasonal },
  de: { ...deCore, ...deSeasonal },
};

describe('safety of the built-in activities', () => {
  it('every activity has its safety advice in French, English, Spanish and German', () => {
    expect(FRANCAIS.filter((a) => a.conseils_securite.trim() === '').map((a) => a.id)).toEqual([]);
    for (const [langue, textes] of Object.entries(TRADUCTIONS)) {
      expect(FRANCAIS.filter((a) => !textes[a.id]?.conseils_securite.trim()).map((a) => `${langue} ${a.id}`)).toEqual([]);
    }
  });

  // [activity, what must be said in each language's safety advice (fr, en, es, de)]
  it.each<[string, [RegExp, RegExp, RegExp, RegExp]]>([
    ['ACT010', [/4 cm.*3 ans/, /4 cm.*3 years/, /4 cm.*3 años/, /4 cm.*3 Jahren/]],
    ['ACTS22', [/4 cm.*3 ans/, /4 cm.*3 years/, /4 cm.*3 años/, /4 cm.*3 Jahren/]],
    ['ACTS06', [/marrons d'inde.*bouche.*3 ans/i, /horse chestnuts.*mouth.*3 years/i, /castañas de indias.*boca.*3 años/i, /rosskastanien.*mund.*3 jahren/i]],
    ['ACT088', [/bouche.*3 ans/, /mouth.*3 years/, /boca.*3 años/, /kindermund.*3 jahren/i]],
    ['ACT059', [/bouche.*3 ans/, /mouth.*3 years/, /boca.*3 años/, /kindermund.*3 jahren/i]],
    ['ACTS15', [/bouche.*3 ans/, /mouth.*3 years/, /boca.*3 años/, /kindermund.*3 jahren/i]],
  ])('%s waits for 3 years and says why', (id, dits) => {
    const fr = FRANCAIS.find((a) => a.id === id)!;
    expect(fr.age_min_mois).toBeGreaterThanOrEqual(36);
    const textes = [fr.conseils_securite, ...['en', 'es', 'de'].map((l) => TRADUCTIONS[l][id].conseils_securite)];
    textes.forEach((texte, i) => expect(texte).toMatch(dits[i]));
  });

  it('beads to thread are never under 4 cm, in any language', () => {
    const perles = FRANCAIS.filter((a) => /perles?/i.test(a.materiel_texte) && /enfile/i.test(a.deroule));
    expect(perles.map((a) => a.id).sort()).toEqual(['ACT010', 'ACTS22']);
    for (const a of perles) {
      expect(a.age_min_mois, a.id).toBeGreaterThanOrEqual(36);
      for (const texte of [a.materiel_texte, ...['en', 'es', 'de'].map((l) => TRADUCTIONS[l][a.id].materiel_texte)]) {
        expect(texte, a.id).toMatch(/\b4 cm\b/);
      }
    }
  });
});
