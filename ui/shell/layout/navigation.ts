import { Baby, Calendar, CalendarDays, CircleHelp, Package, Settings, type LucideIcon } from 'lucide-react';

export interface NavItem {
  to: string;
  labelKey: string;
  icon: LucideIcon;
}

export const MAIN_NAVIGATION: NavItem[] = [
  { to: '/', labelKey: 'nav.menu.today', icon: Calendar },
  { to: '/planning', labelKey: 'nav.menu.planning', icon: CalendarDays },
  { to: '/enfants', labelKey: 'nav.menu.children', icon: Baby },
  { to: '/materiel', labelKey: 'nav.menu.materiel', icon: Package },
  { to: '/reglages', labelKey: 'nav.menu.settings', icon: Settings },
  { to: '/aide', labelKey: 'nav.menu.help', icon: CircleHelp },
];

/** Settings sections listed in the settings navigation, paths relative to "/reglages". */
export const SETTINGS_SECTIONS = [
  'profil',
  'horaires',
  'rituels',
  'themes-materiel',
  'regles',
  'mon-annee',
  'dossier-export',
  'email',
  'cle-api',
  'sauvegarde',
  'pwa-mobile',
  'synchronisation',
  'reinitialiser',
  'a-propos',
] as const;

export const settingsLabelKey = (to: string) => `reglages.nav.${to}`;
