import { Suspense, isValidElement } from 'react';
import { Navigate, matchRoutes, type RouteObject } from 'react-router';
import { ApiKeySection } from '../ai';
import type { LazyPage } from '../app/kit';
import { MonAnneeSection } from '../catalogue/saison';
import { EnfantDetailPage, EnfantsListPage } from '../children';
import { HorairesSection, ReglesSection, RituelsSection } from '../day';
import { EmailSection } from '../email';
import { AideArticlePage, AideIndexPage } from '../help';
import { MaterielPage, ThemesMateriel } from '../material';
import { PlanningPage } from '../planning';
import { DossierExportSection, ProfilSection, ReinitialisationSection } from '../settings';
import { SauvegardeSection } from '../backup';
import { PwaMobileSection, SynchronisationSection } from '../sync';
import { AujourdhuiPage } from '../today';
import { ChildPreferencesPanel } from '../ratings';
import { ReportsHistoryTab } from '../reports';
import { AproposSection } from '../updates';
import { AppLayout } from './layout/AppLayout';
import { NotFoundPage } from './layout/NotFoundPage';
import { PageLoading } from './layout/PageLoading';
import { ReglagesLayout } from './layout/ReglagesLayout';

/**
 * A panel whose code is read when its page first shows it: the page around it shows at once, the
 * panel's place the loading line meanwhile.
 */
function panelOnDemand<P extends object>(Panel: LazyPage<P>): LazyPage<P> {
  const Shown = (props: P) => (
    <Suspense fallback={<PageLoading />}>
      <Panel {...props} />
    </Suspense>
  );
  return Object.assign(Shown, { preload: Panel.preload });
}

const PreferencesPanel = panelOnDemand(ChildPreferencesPanel);
const ReportsPanel = panelOnDemand(ReportsHistoryTab);

const settingsRoutes: RouteObject[] = [
  { index: true, element: <Navigate to="profil" replace /> },
  { path: 'profil', element: <ProfilSection /> },
  { path: 'horaires', element: <HorairesSection /> },
  { path: 'rituels', element: <RituelsSection /> },
  { path: 'themes-materiel', element: <ThemesMateriel /> },
  { path: 'regles', element: <ReglesSection /> },
  { path: 'mon-annee', element: <MonAnneeSection /> },
  { path: 'dossier-export', element: <DossierExportSection /> },
  { path: 'email', element: <EmailSection /> },
  { path: 'sauvegarde', element: <SauvegardeSection /> },
  { path: 'pwa-mobile', element: <PwaMobileSection /> },
  { path: 'synchronisation', element: <SynchronisationSection /> },
  { path: 'reinitialiser', element: <ReinitialisationSection /> },
  { path: 'cle-api', element: <ApiKeySection /> },
  { path: 'a-propos', element: <AproposSection /> },
];

export const routes: RouteObject[] = [
  {
    element: <AppLayout />,
    children: [
      { path: '/', element: <AujourdhuiPage /> },
      { path: '/planning', element: <PlanningPage /> },
      { path: '/enfants', element: <EnfantsListPage /> },
      { path: '/enfants/:id', element: <EnfantDetailPage PreferencesPanel={PreferencesPanel} ReportsPanel={ReportsPanel} /> },
      { path: '/materiel', element: <MaterielPage /> },
      { path: '/reglages', element: <ReglagesLayout />, children: settingsRoutes },
      { path: '/aide', element: <AideIndexPage /> },
      { path: '/aide/:articleId', element: <AideArticlePage /> },
      { path: '*', element: <NotFoundPage /> },
    ],
  },
];

/**
 * Reads the code of the pages a path shows (their modules load on first visit), so that the screen
 * the window opens at shows whole when the boot ends. A page that cannot be read is left to show
 * its failure when it renders.
 */
export async function preloadPages(path: string, table: RouteObject[] = routes): Promise<void> {
  const loads = (matchRoutes(table, path) ?? []).flatMap(({ route }) => {
    if (!isValidElement<Record<string, unknown>>(route.element)) return [];
    // The page, and the panels its route hands it.
    return [route.element.type, ...Object.values(route.element.props)].flatMap(preloadOf);
  });
  await Promise.all(loads.map((load) => load().catch((e: unknown) => console.warn('[boot] page not read ahead:', path, e))));
}

/** The way to read ahead a page or panel whose code loads on demand; none for anything else. */
function preloadOf(value: unknown): (() => Promise<unknown>)[] {
  const preload = (value as Partial<LazyPage<object>> | null | undefined)?.preload;
  return typeof preload === 'function' ? [preload] : [];
}

/**
 * Whether a path shows a screen of the program rather than the not-found page. Read from the
 * table itself, so that a page added later counts as soon as its route is in.
 */
export function leadsToPage(path: string, table: RouteObject[] = routes): boolean {
  const matches = matchRoutes(table, path);
  const leaf = matches?.[matches.length - 1]?.route;
  if (!leaf) return false;
  return !(isValidElement(leaf.element) && leaf.element.type === NotFoundPage);
}
