// @vitest-environment jsdom
import { matchRoutes } from 'react-router';
import { describe, expect, it } from 'vitest';
import { routes } from '../shell';
import { dictionaries } from '../app/i18n';
import { ARTICLES_AIDE, CATEGORIES_AIDE, type ArticleAide, type CategorieAide, type LangueAide as Langue } from './content';

interface ContenuAide {
  categories: CategorieAide[];
  articles: ArticleAide[];
}

const CONTENUS: Record<Langue, ContenuAide> = {
  fr: { categories: CATEGORIES_AIDE.fr, articles: ARTICLES_AIDE.fr },
  en: { categories: CATEGORIES_AIDE.en, articles: ARTICLES_AIDE.en },
  es: { categories: CATEGORIES_AIDE.es, articles: ARTICLES_AIDE.es },
  de: { categories: CATEGORIES_AIDE.de, articles: ARTICLES_AIDE.de },
};
const LANGUES = Object.keys(CONTENUS) as Langue[];

// A path the application's route table serves with a page of its own, not with its catch-all.
function estRouteConnue(chemin: string): boolean {
  const trouve = matchRoutes(routes, chemin);
  return trouve !== null && trouve[trouve.length - 1].route.path !== '*';
}

// Categories: id, emoji, French label, English label.
const CATEGORIES: [string, string, string, string][] = [
  ['premiers-pas', '🌱', 'premiers pas', 'getting started'],
  ['enfants', '👶', "mes p'tits loups", 'my little ones'],
  ['materiel', '📦', 'mon matériel', 'my equipment'],
  ['horaires', '⏰', 'horaires & rituels', 'schedules & routines'],
  ['planning', '📅', 'planning & activités', 'planning & activities'],
  ['ia-meteo', '✨', 'ia, météo, intégrations', 'ai, weather, integrations'],
  ['synchro', '📲', 'synchro & téléphone', 'sync & phone'],
  ['donnees', '💾', 'sauvegarde & données', 'backup & data'],
  ['confidentialite', '🔒', 'confidentialité (rgpd)', 'privacy (gdpr)'],
];

interface ArticleAttendu {
  id: string;
  categorie: string;
  title: string;
  keywords: string[];
  excerpt: string;
  routes: string[];
}

// The French articles in index order, with the routes their links lead to.
const ARTICLES_FR: ArticleAttendu[] = [
  { id: 'premiers-pas', categorie: 'premiers-pas', title: 'premiers pas avec mirabou', keywords: ['bienvenue', 'demarrage', 'premier', 'wizard', 'configuration'], excerpt: "ce qu'il faut faire en 5 minutes pour commencer à profiter du programme.", routes: ['/reglages/profil', '/enfants', '/materiel'] },
  { id: 'navigation', categorie: 'premiers-pas', title: 'se repérer dans le programme', keywords: ['menu', 'navigation', 'sidebar', 'barre laterale', 'ecrans'], excerpt: 'tour rapide des 5 grandes sections et des sous-sections de réglages.', routes: [] },
  { id: 'mon-profil', categorie: 'premiers-pas', title: 'compléter ou modifier mon profil', keywords: ['profil', 'moi', 'agrement', 'capacite', 'adresse', 'photo', 'notifier', 'demarrer', 'jours travailles'], excerpt: "tout ce qui vous concerne : identité, agrément, jours travaillés, page d'accueil.", routes: ['/reglages/profil', '/reglages/horaires'] },
  { id: 'ajouter-enfant', categorie: 'enfants', title: 'ajouter un enfant', keywords: ['enfant', 'ajouter', 'nouveau', 'fiche', "p'tit loup", 'ptit loup'], excerpt: 'comment créer une nouvelle fiche enfant en 2 étapes.', routes: ['/enfants'] },
  { id: 'modifier-enfant', categorie: 'enfants', title: "modifier les infos d'un enfant", keywords: ['modifier', 'fiche', 'details', 'horaires', 'allergies'], excerpt: "comment ouvrir et modifier la fiche d'un enfant existant.", routes: ['/enfants'] },
  { id: 'archiver-enfant', categorie: 'enfants', title: 'archiver ou réactiver un enfant', keywords: ['archiver', 'supprimer', 'depart', 'reactiver', 'ancien'], excerpt: 'que faire quand un enfant part ou revient ?', routes: ['/enfants'] },
  { id: 'avatars', categorie: 'enfants', title: 'photo de profil et avatars colorés', keywords: ['avatar', 'photo', 'icone', 'initiale', 'couleur'], excerpt: "comment fonctionne la photo / l'avatar des enfants et du matériel.", routes: ['/enfants', '/materiel'] },
  { id: 'ajouter-materiel', categorie: 'materiel', title: 'ajouter du matériel', keywords: ['materiel', 'photo', 'objet', 'jouet', 'ajouter'], excerpt: "trois façons d'ajouter un objet à votre photothèque.", routes: ['/materiel'] },
  { id: 'import-photos-lot', categorie: 'materiel', title: "importer plusieurs photos d'un coup", keywords: ['import', 'photos', 'lot', 'batch', 'script'], excerpt: "comment importer rapidement les photos d'un dossier, l'une après l'autre.", routes: ['/materiel'] },
  { id: 'filtrer-photo', categorie: 'materiel', title: 'filtrer la photothèque', keywords: ['filtrer', 'recherche', 'tri', 'theme', 'lieu'], excerpt: 'trouver rapidement le bon objet parmi des dizaines.', routes: ['/materiel'] },
  { id: 'horaires-journee', categorie: 'horaires', title: 'configurer mes horaires de journée', keywords: ['horaires', 'plages', 'journee', 'accueil', 'depart'], excerpt: "la structure type d'une journée à votre domicile.", routes: ['/reglages/horaires'] },
  { id: 'profils-journee', categorie: 'horaires', title: 'créer plusieurs profils de journée', keywords: ['profil', 'journee', 'mercredi', 'vacances', 'semaine'], excerpt: 'différentes structures pour différents jours (mercredi, vacances...).', routes: ['/reglages/horaires'] },
  { id: 'rituels', categorie: 'horaires', title: 'ajouter un rituel récurrent', keywords: ['rituel', 'comptine', 'histoire', 'lavage', 'main'], excerpt: 'les petits gestes répétés du quotidien (comptines, histoire, lavage...).', routes: ['/reglages/rituels'] },
  { id: 'generer-planning-jour', categorie: 'planning', title: 'générer le planning du jour', keywords: ['generer', "aujourd'hui", 'planning', 'jour', 'creer'], excerpt: 'comment composer la journée du jour en un clic.', routes: ['/'] },
  { id: 'barre-humeur', categorie: 'planning', title: "adapter la journée à l'humeur", keywords: ['humeur', 'mood', 'fatigues', 'energiques', 'patraque', 'pluie'], excerpt: '5 boutons pour reconstruire la journée selon le contexte.', routes: ['/'] },
  { id: 'autre-idee', categorie: 'planning', title: "demander une autre idée d'activité", keywords: ['autre', 'idee', 'remplacer', 'changer', 'activite'], excerpt: 'le moteur propose une variation compatible.', routes: ['/'] },
  { id: 'evaluer-activite', categorie: 'planning', title: 'évaluer une activité après coup', keywords: ['evaluer', 'evaluation', 'super', 'bien', 'flop', 'note'], excerpt: 'noter chaque activité pour aider le moteur à apprendre.', routes: ['/'] },
  { id: 'planning-15-30', categorie: 'planning', title: 'générer un planning sur 15 ou 30 jours', keywords: ['planning', 'semaine', 'mois', '15', '30', 'calendrier'], excerpt: "vue d'ensemble + équilibre des thèmes sur la période.", routes: ['/planning'] },
  { id: 'imprimer-planning', categorie: 'planning', title: 'imprimer ou exporter en pdf', keywords: ['imprimer', 'pdf', 'export', 'parents', 'papier'], excerpt: 'deux formats : compact pour vous, détaillé pour les parents.', routes: ['/planning', '/', '/reglages/dossier-export'] },
  { id: 'jour-ferie', categorie: 'planning', title: 'marquer un jour férié', keywords: ['ferie', 'vacances', 'vide', 'jour'], excerpt: 'vider un jour sans le supprimer définitivement.', routes: ['/planning'] },
  { id: 'dupliquer-jour', categorie: 'planning', title: 'dupliquer un jour vers un autre', keywords: ['dupliquer', 'copier', 'jour', 'modele'], excerpt: "recopier le contenu d'un jour vers une autre date.", routes: ['/planning'] },
  { id: 'regenerer-aujourdhui', categorie: 'planning', title: "régénérer toute la journée d'aujourd'hui", keywords: ['regenerer', 'regen', 'refaire', 'journee', 'tout', "aujourd'hui"], excerpt: 'tout repartir de zéro pour la journée en cours, en un clic.', routes: ['/'] },
  { id: 'modifier-jour-manuel', categorie: 'planning', title: 'modifier une journée à la main', keywords: ['modifier', 'manuel', 'remplacer', 'retirer', 'activite', 'picker', 'catalogue'], excerpt: 'choisir vous-même une activité depuis le catalogue, ou en retirer une.', routes: ['/planning'] },
  { id: 'themes-materiel', categorie: 'materiel', title: 'gérer les thèmes du matériel', keywords: ['theme', 'themes', 'categorie', 'couleur', 'emoji', 'personnalise', 'pastille'], excerpt: 'ajouter, modifier ou supprimer les étiquettes pédagogiques qui classent vos objets.', routes: ['/reglages/themes-materiel', '/materiel'] },
  { id: 'configurer-meteo', categorie: 'ia-meteo', title: 'activer la météo', keywords: ['meteo', 'adresse', 'temperature', 'pluie', 'soleil'], excerpt: "renseigner votre adresse d'exercice pour avoir la vraie météo.", routes: ['/reglages/profil'] },
  { id: 'configurer-cle-ia', categorie: 'ia-meteo', title: "configurer la clé d'intelligence artificielle", keywords: ['ia', 'ai', 'cle', 'api', 'gemini', 'google', 'openrouter'], excerpt: 'permettre les suggestions automatiques de thèmes et d\'activités.', routes: ['/reglages/cle-api'] },
  { id: 'envoyer-comptes-rendus-email', categorie: 'ia-meteo', title: 'envoyer les comptes-rendus aux parents par email', keywords: ['email', 'mail', 'envoyer', 'parents', 'compte-rendu', 'compte rendu', 'carnet de liaison', 'gmail', 'orange', 'free', 'sfr', 'la poste', 'outlook', 'yahoo', 'mot de passe application', 'smtp', 'piece jointe'], excerpt: "configurer l'envoi des comptes-rendus, avec le pdf joint, en un clic.", routes: ['/reglages/email', '/enfants', '/reglages/dossier-export'] },
  { id: 'regles-planning', categorie: 'ia-meteo', title: 'ajuster les règles du planning', keywords: ['regles', 'parametres', 'moteur', 'avance', 'preferences'], excerpt: '10 paramètres avancés pour personnaliser le moteur.', routes: ['/reglages/regles'] },
  { id: 'sauvegarder', categorie: 'donnees', title: 'sauvegarder mes données', keywords: ['sauvegarde', 'export', 'backup', 'zip', 'cle usb'], excerpt: 'créer un fichier zip avec toute votre base + photos.', routes: ['/reglages/sauvegarde'] },
  { id: 'restaurer', categorie: 'donnees', title: 'restaurer une sauvegarde', keywords: ['restaurer', 'import', 'rollback', 'remonter', 'fichier'], excerpt: "remplacer vos données par celles d'un fichier .zip.", routes: ['/reglages/sauvegarde'] },
  { id: 'ou-sont-mes-donnees', categorie: 'donnees', title: 'où sont rangées mes données ?', keywords: ['ou', 'stockage', 'fichier', 'emplacement', 'dossier'], excerpt: 'tout est dans votre dossier personnel, sur cet ordinateur.', routes: ['/reglages/dossier-export'] },
  { id: 'reinitialiser', categorie: 'donnees', title: 'réinitialiser tout ou partie de mes données', keywords: ['reinitialiser', 'reset', 'effacer', 'remettre', 'zero', 'recommencer', 'vider'], excerpt: "effacer chaque famille de fiches indépendamment, ou tout d'un coup.", routes: ['/reglages/reinitialiser', '/reglages/sauvegarde'] },
  { id: 'rgpd', categorie: 'confidentialite', title: 'confidentialité et rgpd', keywords: ['rgpd', 'confidentialite', 'vie privee', 'donnees', 'parents'], excerpt: 'ce que mirabou fait et ne fait pas avec vos données.', routes: ['/reglages/profil', '/reglages/a-propos'] },
  { id: 'sync-presentation', categorie: 'synchro', title: "synchroniser l'ordinateur et le téléphone", keywords: ['synchronisation', 'sync', 'cloud', 'telephone', 'mobile', 'tablette', 'google drive', 'dropbox'], excerpt: 'retrouvez vos enfants, votre matériel et vos plannings sur votre téléphone, via votre propre cloud.', routes: ['/reglages/synchronisation', '/reglages/pwa-mobile'] },
  { id: 'sync-connecter-cloud', categorie: 'synchro', title: 'connecter google drive ou dropbox', keywords: ['google drive', 'dropbox', 'connecter', 'cloud', 'compte', 'synchroniser maintenant'], excerpt: "le point de départ : relier votre cloud personnel depuis l'ordinateur.", routes: ['/reglages/synchronisation'] },
  { id: 'sync-telephone', categorie: 'synchro', title: 'connecter mon téléphone (qr code)', keywords: ['telephone', 'mobile', 'tablette', 'qr code', 'appairage', 'code', 'appli mobile'], excerpt: 'scannez un qr code et saisissez un code à 6 chiffres : votre téléphone est relié.', routes: ['/reglages/pwa-mobile', '/reglages/synchronisation'] },
  { id: 'sync-conflits', categorie: 'synchro', title: 'résoudre un conflit de synchronisation', keywords: ['conflit', 'arbitrer', 'deux appareils', 'version', 'synchronisation'], excerpt: 'quand la même fiche a été modifiée des deux côtés, vous choisissez laquelle garder.', routes: ['/reglages/synchronisation'] },
];

// Blocks each language must hold in total, so that no language loses or gains content.
const TOTAUX_BLOCS = { p: 87, ul: 22, ol: 10, info: 16, ok: 6, warn: 7 };

// Proper nouns that may open a text in the lower-case languages.
const NOMS_PROPRES = ['Google', 'Dropbox', 'Gmail', 'Outlook', 'Yahoo', 'Orange', 'Free', 'SFR', 'La Poste'];

// Signature of an article's structure, the part that must not depend on the language.
function structure(article: ArticleAide) {
  return {
    id: article.id,
    categorie: article.categorie,
    blocs: article.blocs.map((b) => (b.type === 'callout' ? `callout:${b.tone}` : b.type)),
    routes: article.related.map((r) => r.to),
  };
}

// Every text a reader sees, with a label that tells where it sits.
function textes(contenu: ContenuAide): [string, string][] {
  const out: [string, string][] = contenu.categories.map((c) => [`categorie ${c.id}`, c.label]);
  for (const a of contenu.articles) {
    out.push([`${a.id} title`, a.title], [`${a.id} excerpt`, a.excerpt]);
    a.blocs.forEach((b, i) => {
      if ('items' in b) b.items.forEach((item, j) => out.push([`${a.id} bloc ${i} item ${j}`, item]));
      else out.push([`${a.id} bloc ${i}`, b.text]);
    });
    a.related.forEach((r, i) => out.push([`${a.id} related ${i}`, r.label]));
  }
  return out;
}

function premiereLettre(texte: string): string | undefined {
  return texte.match(/\p{L}/u)?.[0];
}

describe('help content: categories', () => {
  it.each(LANGUES)('%s lists the nine categories with their ids and emoji in order', (langue) => {
    expect(CONTENUS[langue].categories.map((c) => [c.id, c.emoji])).toEqual(CATEGORIES.map(([id, emoji]) => [id, emoji]));
  });

  it('names the categories as the French and English interfaces do', () => {
    expect(CONTENUS.fr.categories.map((c) => c.label)).toEqual(CATEGORIES.map((c) => c[2]));
    expect(CONTENUS.en.categories.map((c) => c.label)).toEqual(CATEGORIES.map((c) => c[3]));
  });

  it.each(LANGUES)('%s names the children category as the main menu does', (langue) => {
    const enfants = CONTENUS[langue].categories.find((c) => c.id === 'enfants');
    expect(enfants?.label).toBe(dictionaries[langue]?.['nav.menu.children']);
  });

  it.each(LANGUES)('%s puts every article in a declared category and leaves no category empty', (langue) => {
    const { categories, articles } = CONTENUS[langue];
    const ids = new Set(categories.map((c) => c.id));
    for (const a of articles) expect(ids, a.id).toContain(a.categorie);
    for (const c of categories) expect(articles.some((a) => a.categorie === c.id), c.id).toBe(true);
  });
});

describe('help content: the French articles', () => {
  it('hold the titles, keywords, excerpts, categories and link routes of the index', () => {
    const lus = CONTENUS.fr.articles.map((a) => ({
      id: a.id,
      categorie: a.categorie,
      title: a.title,
      keywords: a.keywords,
      excerpt: a.excerpt,
      routes: a.related.map((r) => r.to),
    }));
    expect(lus).toEqual(ARTICLES_FR);
  });
});

describe('help content: every language tells the same articles', () => {
  it.each(LANGUES.filter((l) => l !== 'fr'))('%s has the French ids, order, categories, block kinds and routes', (langue) => {
    expect(CONTENUS[langue].articles.map(structure)).toEqual(CONTENUS.fr.articles.map(structure));
  });

  it.each(LANGUES)('%s has the expected number of each block kind', (langue) => {
    const totaux = { p: 0, ul: 0, ol: 0, info: 0, ok: 0, warn: 0 };
    for (const a of CONTENUS[langue].articles) {
      for (const b of a.blocs) totaux[b.type === 'callout' ? b.tone : b.type] += 1;
    }
    expect(totaux).toEqual(TOTAUX_BLOCS);
  });

  it.each(LANGUES)('%s gives the data-location article the real folders of this build', (langue) => {
    const article = CONTENUS[langue].articles.find((a) => a.id === 'ou-sont-mes-donnees');
    const corps = JSON.stringify(article?.blocs);
    for (const dossier of ['~/.config/fr.mirabou.desktop/', '~/.local/share/fr.mirabou.desktop/photos/', '~/.local/share/fr.mirabou.desktop/exports/', '~/.local/share/fr.mirabou.desktop/backups/']) {
      expect(corps, dossier).toContain(dossier);
    }
    expect(corps).toContain('Secret Service');
  });

  it.each(LANGUES)('%s never sends the reader to folders of another system', (langue) => {
    for (const [ou, texte] of textes(CONTENUS[langue])) expect(texte, ou).not.toMatch(/windows|appdata|[a-z]:\\/i);
  });
});

describe('help content: records are well formed', () => {
  it.each(LANGUES)('%s articles have exactly the record fields and unique slug ids', (langue) => {
    const { articles } = CONTENUS[langue];
    for (const a of articles) {
      expect(Object.keys(a), a.id).toEqual(['id', 'title', 'categorie', 'keywords', 'excerpt', 'blocs', 'related']);
      expect(a.id).toMatch(/^[a-z0-9]+(-[a-z0-9]+)*$/);
      for (const r of a.related) expect(Object.keys(r), a.id).toEqual(['label', 'to']);
      for (const b of a.blocs) {
        const champs = b.type === 'p' ? ['type', 'text'] : b.type === 'callout' ? ['type', 'tone', 'text'] : ['type', 'items'];
        expect(Object.keys(b), a.id).toEqual(champs);
        if (b.type === 'callout') expect(['info', 'ok', 'warn'], a.id).toContain(b.tone);
        if (b.type === 'ul' || b.type === 'ol') expect(b.items.length, a.id).toBeGreaterThan(0);
      }
    }
    expect(new Set(articles.map((a) => a.id)).size).toBe(37);
  });

  it.each(LANGUES)('%s links only to routes of the application', (langue) => {
    for (const a of CONTENUS[langue].articles) {
      for (const r of a.related) expect(estRouteConnue(r.to), `${a.id} → ${r.to}`).toBe(true);
    }
  });

  it('tells known paths from unknown ones', () => {
    expect(['/reglages/inconnu', '/aide/x/y', '/xyz'].filter(estRouteConnue)).toEqual([]);
    expect(['/', '/enfants/12', '/aide/rgpd', '/reglages/cle-api'].every(estRouteConnue)).toBe(true);
  });

  it.each(LANGUES)('%s keywords are short, trimmed, lower case and not repeated', (langue) => {
    for (const a of CONTENUS[langue].articles) {
      expect(a.keywords.length, a.id).toBeGreaterThan(0);
      expect(new Set(a.keywords).size, a.id).toBe(a.keywords.length);
      for (const k of a.keywords) {
        expect(k, a.id).toBe(k.trim());
        expect(k.length, a.id).toBeGreaterThan(0);
        expect(k, a.id).toBe(k.toLocaleLowerCase(langue));
      }
    }
  });

  it.each(['fr', 'en'] as Langue[])('%s keywords carry no accents', (langue) => {
    for (const a of CONTENUS[langue].articles) {
      for (const k of a.keywords) expect(/[\u0300-\u036f]/.test(k.normalize('NFD')), `${a.id}: ${k}`).toBe(false);
    }
  });

  it.each(LANGUES)('%s has no blank text and no leftover placeholder', (langue) => {
    for (const [ou, texte] of textes(CONTENUS[langue])) {
      expect(texte.trim().length, ou).toBeGreaterThan(0);
      expect(texte, ou).toBe(texte.trim());
      expect(texte, ou).not.toMatch(/\{\{|\}\}|\bTODO\b|\bFIXME\b|lorem ipsum/);
    }
  });
});

describe('help content: interface text style', () => {
  it.each(['fr', 'en', 'es'] as Langue[])('%s texts open with a lower-case letter unless a proper noun opens them', (langue) => {
    for (const [ou, texte] of textes(CONTENUS[langue])) {
      const lettre = premiereLettre(texte);
      if (lettre === undefined || lettre === lettre.toLocaleLowerCase(langue)) continue;
      const debut = texte.replace(/^[^\p{L}]+/u, '');
      expect(NOMS_PROPRES.some((nom) => debut.startsWith(nom)), `${ou}: ${texte}`).toBe(true);
    }
  });

  it('German titles, excerpts, paragraphs, notes and labels open with a capital', () => {
    const { categories, articles } = CONTENUS.de;
    const phrases: [string, string][] = categories.map((c) => [c.id, c.label]);
    for (const a of articles) {
      phrases.push([a.id, a.title], [a.id, a.excerpt]);
      for (const b of a.blocs) if (b.type === 'p' || b.type === 'callout') phrases.push([a.id, b.text]);
      for (const r of a.related) phrases.push([a.id, r.label]);
    }
    for (const [ou, texte] of phrases) {
      const lettre = premiereLettre(texte) ?? '';
      expect(lettre, `${ou}: ${texte}`).toBe(lettre.toLocaleUpperCase('de'));
    }
  });
});
