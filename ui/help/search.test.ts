import { describe, expect, it } from 'vitest';
import { ARTICLES_AIDE, articlesAide, categoriesAide, langueAide, type ArticleAide } from './content';
import { normaliserRecherche, scoreArticle, searchArticles, tokensRecherche } from './search';

const FR = ARTICLES_AIDE.fr;

/** Result ids with their scores, as the index would list them. */
function resultats(requete: string, articles: ArticleAide[] = FR): [string, number][] {
  const tokens = tokensRecherche(requete);
  return searchArticles(requete, articles).map((a) => [a.id, scoreArticle(a, tokens)]);
}

describe('folding and tokens', () => {
  it.each([
    ['Météo', 'meteo'],
    ['ÉTÉ à Noël', 'ete a noel'],
    ['Œuf cœur', 'oeuf coeur'],
    ['Æther cæcum', 'aether caecum'],
    ['Straße Ñandú', 'straße nandu'],
    ["aujourd'hui", "aujourd'hui"],
  ])('%s folds to %s', (texte, plie) => {
    expect(normaliserRecherche(texte)).toBe(plie);
  });

  it.each([
    ['', []],
    ['   ', []],
    ['é', []],
    ['a b c', []],
    ['  Météo  ', ['meteo']],
    ["Aujourd'hui, l'œil!", ['aujourd', 'hui', 'oeil']],
    ['qr-code 15/30 j', ['qr', 'code', '15', '30']],
    ['straße', ['stra']],
  ])('%j gives the tokens %j', (requete, tokens) => {
    expect(tokensRecherche(requete)).toEqual(tokens);
  });
});

describe('search in the French articles', () => {
  it.each([
    // Title, keyword and excerpt hold the word, whatever its accents or case.
    ['météo', [['configurer-meteo', 17]]],
    ['Meteo', [['configurer-meteo', 17]]],
    ['METEO', [['configurer-meteo', 17]]],
    // A word's beginning matches the whole word; only these two articles hold it.
    ['sauvegarde', [['sauvegarder', 15], ['restaurer', 10]]],
    ['qr', [['sync-telephone', 17]]],
    ['zzzz', []],
  ] as [string, [string, number][]][])('%s', (requete, attendus) => {
    expect(resultats(requete)).toEqual(attendus);
  });

  it('searches œ in a query as oe', () => {
    const article = { ...FR[0], id: 'test', title: 'un cœur en carton', keywords: [], excerpt: '' };
    expect(resultats('coeur', [article])).toEqual([['test', 10]]);
    expect(resultats('cœur', [article])).toEqual([['test', 10]]);
    expect(resultats('CŒUR', [article])).toEqual([['test', 10]]);
  });

  it('counts a repeated word each time: same order, every score doubled', () => {
    for (const mot of ['planning', 'jour', 'photo', 'sauvegarde']) {
      const seul = resultats(mot);
      expect(seul.length, mot).toBeGreaterThan(1);
      expect(resultats(`${mot} ${mot}`), mot).toEqual(seul.map(([id, score]) => [id, score * 2]));
    }
  });

  it('keeps list order between equal scores', () => {
    const ids = FR.map((a) => a.id);
    const liste = resultats('jour');
    for (let i = 1; i < liste.length; i += 1) {
      const [idAvant, avant] = liste[i - 1];
      const [id, score] = liste[i];
      expect(avant).toBeGreaterThanOrEqual(score);
      if (avant === score) expect(ids.indexOf(idAvant)).toBeLessThan(ids.indexOf(id));
    }
  });

  it.each(['', '   ', 'é', 'x', '!?'])('%j has no token and returns every article in list order', (requete) => {
    const liste = searchArticles(requete, FR);
    expect(liste.map((a) => a.id)).toEqual(FR.map((a) => a.id));
    expect(liste).toHaveLength(37);
    expect(liste).not.toBe(FR);
  });

  it('finds German keywords with or without their accents', () => {
    const de = articlesAide('de');
    expect(searchArticles('Datenschutz', de)[0].id).toBe('rgpd');
    const ids = (requete: string) => searchArticles(requete, de).map((a) => a.id);
    expect(ids('andern')).toContain('modifier-enfant');
    expect(ids('andern')).toEqual(ids('Ändern'));
  });
});

describe('content language', () => {
  it.each([
    [undefined, 'fr'],
    [null, 'fr'],
    ['', 'fr'],
    ['fr', 'fr'],
    ['de-DE', 'de'],
    ['es-419', 'es'],
    ['en', 'en'],
    ['EN', 'fr'],
    ['En-GB', 'fr'],
    ['it', 'fr'],
    ['it-fr', 'fr'],
  ] as [string | null | undefined, string][])('%s reads the %s articles', (code, langue) => {
    expect(langueAide(code)).toBe(langue);
    expect(articlesAide(code)).toBe(ARTICLES_AIDE[langueAide(code)]);
    expect(categoriesAide(code)).toHaveLength(9);
  });
});
