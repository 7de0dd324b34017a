// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RouterProvider, createMemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { changeLanguage } from '../app/i18n';
import { AideArticlePage } from './AideArticlePage';
import { AideIndexPage } from './AideIndexPage';
import { ARTICLES_AIDE, CATEGORIES_AIDE } from './content';
import { setPageExists } from './pageExists';

// Any other path shows where the router went, so links can be followed.
function Ailleurs() {
  return <p data-testid="ailleurs">{useLocation().pathname}</p>;
}

function ouvrir(chemin: string) {
  const router = createMemoryRouter(
    [
      { path: '/aide', element: <AideIndexPage /> },
      { path: '/aide/:articleId', element: <AideArticlePage /> },
      { path: '*', element: <Ailleurs /> },
    ],
    { initialEntries: [chemin] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

const recherche = () => screen.getByRole('searchbox');
const taper = (texte: string) => fireEvent.change(recherche(), { target: { value: texte } });
const titresCartes = () => screen.queryAllByRole('heading', { level: 3 }).map((h) => h.textContent);
const sections = () => screen.queryAllByRole('heading', { level: 2 }).map((h) => h.textContent);

beforeEach(() => changeLanguage('fr'));
afterEach(cleanup);

describe('help index', () => {
  it('lists every category with its articles in list order, each card leading to its article', () => {
    ouvrir('/aide');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('aide & mode d\'emploi');
    expect(recherche().getAttribute('placeholder')).toBe('rechercher : « ajouter un enfant », « météo », « sauvegarde »…');
    expect(sections()).toEqual(CATEGORIES_AIDE.fr.map((c) => `${c.emoji}${c.label}`));

    // themes-materiel stands late in the list but is shown with its own category.
    const materiel = screen.getByRole('region', { name: /mon matériel/ });
    expect(within(materiel).getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual([
      'ajouter du matériel',
      "importer plusieurs photos d'un coup",
      'filtrer la photothèque',
      'gérer les thèmes du matériel',
    ]);
    const carte = within(materiel).getByRole('link', { name: /filtrer la photothèque/ });
    expect(carte.getAttribute('href')).toBe('/aide/filtrer-photo');
    expect(carte.textContent).toContain('trouver rapidement le bon objet parmi des dizaines.');
    expect(carte.textContent).toContain("lire l'article");
    expect(screen.getAllByRole('link')).toHaveLength(37);
  });

  it.each([
    // Query, sections shown, result line, first card.
    ['   ', 9, null, 'premiers pas avec mirabou'],
    ['é', 0, '37 article(s) trouvé(s)', 'premiers pas avec mirabou'],
    ['Météo', 0, '1 article(s) trouvé(s)', 'activer la météo'],
    ['sauvegarde', 0, '2 article(s) trouvé(s)', 'sauvegarder mes données'],
  ])('the query %j shows %i categories, %j, first %s', (requete, nbSections, ligne, premier) => {
    ouvrir('/aide');
    taper(requete);
    expect(sections()).toHaveLength(nbSections);
    expect(screen.queryByText(/article\(s\) trouvé\(s\)$/)?.textContent ?? null).toBe(ligne);
    expect(titresCartes()[0]).toBe(premier);
    if (requete === 'é') expect(titresCartes()).toEqual(ARTICLES_AIDE.fr.map((a) => a.title));
  });

  it('follows each keystroke and says so when nothing matches', async () => {
    const user = userEvent.setup();
    ouvrir('/aide');
    await user.type(recherche(), 'qr');
    expect(titresCartes()).toEqual(['connecter mon téléphone (qr code)']);
    await user.type(recherche(), 'zz');
    expect(titresCartes()).toEqual([]);
    expect(screen.getByText('aucun article ne correspond à votre recherche.')).toBeTruthy();
    expect(screen.getByText('essayez d\'autres mots-clés, ou parcourez les sujets en effaçant la recherche.')).toBeTruthy();
    await user.clear(recherche());
    expect(sections()).toHaveLength(9);
  });

  it('follows the interface language, also while open', () => {
    changeLanguage('de-DE');
    ouvrir('/aide');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Hilfe & Anleitung');
    expect(sections()).toEqual(CATEGORIES_AIDE.de.map((c) => `${c.emoji}${c.label}`));
    expect(titresCartes()).toContain(ARTICLES_AIDE.de[0].title);

    act(() => changeLanguage('EN'));
    expect(titresCartes()[0]).toBe('premiers pas avec mirabou');
    act(() => changeLanguage('es-ES'));
    expect(titresCartes()[0]).toBe(ARTICLES_AIDE.es[0].title);
  });
});

describe('help article', () => {
  it('shows an unknown id as not found, with the way back to the index', async () => {
    const user = userEvent.setup();
    const router = ouvrir('/aide/pas-un-article');
    expect(screen.getByText("cet article n'existe pas ou plus.")).toBeTruthy();
    await user.click(screen.getByRole('button', { name: '← retour à l\'aide' }));
    expect(router.state.location.pathname).toBe('/aide');
  });

  it('shows the category, the title, every block in order and the related links', async () => {
    const user = userEvent.setup();
    const router = ouvrir('/aide/configurer-meteo');
    const article = ARTICLES_AIDE.fr.find((a) => a.id === 'configurer-meteo')!;
    expect(screen.getByRole('link', { name: "aide & mode d'emploi" }).getAttribute('href')).toBe('/aide');
    expect(screen.getByText(/ia, météo, intégrations/)).toBeTruthy();
    const titre = screen.getByRole('heading', { level: 1 });
    expect(titre.textContent).toBe(article.title);

    // The blocks follow the title, each drawn by its kind and holding its text.
    const rendus = Array.from(titre.nextElementSibling!.children);
    const genre = (el: Element) => (el.getAttribute('role') === 'note' ? `note:${el.getAttribute('data-tone')}` : el.tagName.toLowerCase());
    expect(rendus.map(genre)).toEqual(article.blocs.map((b) => (b.type === 'callout' ? `note:${b.tone}` : b.type)));
    article.blocs.forEach((b, i) => {
      if (b.type === 'ul' || b.type === 'ol') expect(Array.from(rendus[i].children).map((li) => li.textContent)).toEqual(b.items);
      else expect(rendus[i].textContent).toBe(b.text);
    });

    const liens = within(screen.getByRole('region', { name: 'aller directement à' })).getAllByRole('link');
    expect(liens.map((l) => [l.textContent, l.getAttribute('href')])).toEqual(article.related.map((r) => [r.label, r.to]));
    await user.click(liens[0]);
    expect(router.state.location.pathname).toBe('/reglages/profil');
  });

  it('draws each note tone with its own icon, and an unknown tone as information', () => {
    const notes = ARTICLES_AIDE.fr.flatMap((a) => a.blocs).filter((b) => b.type === 'callout');
    const parTon = (ton: string) => notes.find((b) => b.tone === ton)!;
    const article = {
      ...ARTICLES_AIDE.fr[0],
      id: 'essai-tons',
      blocs: [parTon('info'), parTon('ok'), parTon('warn'), { type: 'callout', tone: 'autre', text: 'note sans ton connu' }],
    } as (typeof ARTICLES_AIDE.fr)[number];
    ARTICLES_AIDE.fr.push(article);
    try {
      ouvrir('/aide/essai-tons');
      const tons = screen.getAllByRole('note').map((n) => [n.getAttribute('data-tone'), n.querySelector('svg')?.getAttribute('class')]);
      expect(tons.map(([t]) => t)).toEqual(['info', 'ok', 'warn', 'info']);
      expect(tons[0][1]).toMatch(/lucide-info/);
      expect(tons[1][1]).toMatch(/lucide-circle-check/);
      expect(tons[2][1]).toMatch(/lucide-triangle-alert/);
      expect(tons[3][1]).toMatch(/lucide-info/);
    } finally {
      ARTICLES_AIDE.fr.pop();
    }
  });

  it('shows the Spanish text of the same article with the same routes', () => {
    changeLanguage('es');
    ouvrir('/aide/rgpd');
    const es = ARTICLES_AIDE.es.find((a) => a.id === 'rgpd')!;
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(es.title);
    const liens = within(screen.getByRole('region', { name: 'ir directamente a' })).getAllByRole('link');
    expect(liens.map((l) => l.getAttribute('href'))).toEqual(['/reglages/profil', '/reglages/a-propos']);
  });

  it('shows a related screen that is not in the program yet as text, not as a link', () => {
    setPageExists((path) => path !== '/reglages/horaires');
    try {
      ouvrir('/aide/mon-profil');
      const region = screen.getByRole('region', { name: 'aller directement à' });
      expect(within(region).getAllByRole('link').map((l) => l.getAttribute('href'))).toEqual(['/reglages/profil']);
      expect(within(region).getByText('mes horaires').closest('a')).toBeNull();
    } finally {
      setPageExists(() => true);
    }
  });

  it('leaves out the related section when an article has no links', () => {
    ouvrir('/aide/navigation');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('se repérer dans le programme');
    expect(screen.queryByText('aller directement à')).toBeNull();
  });
});
