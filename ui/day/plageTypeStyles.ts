// How each kind of time slot looks: the slot card's colours and icon, and the pastel swatches
// and legend families of the hours settings.
import type { LucideIcon } from 'lucide-react';
import { ArrowLeftRight, DoorOpen, LogOut, Moon, Music, Sparkles, ToyBrick, TreePine, UtensilsCrossed } from 'lucide-react';
import { PLAGE_TYPE_LABELS, type PlageType } from './plageTypes';

export interface PlageTypeStyle {
  /** The French label, as the printed planning shows it. */
  label: string;
  /** Background and border as style-sheet classes built on the theme's colour tokens. */
  bg: string;
  border: string;
  icon: LucideIcon;
}

export const PLAGE_TYPE_STYLES: Readonly<Record<PlageType, PlageTypeStyle>> = {
  accueil: { label: PLAGE_TYPE_LABELS.accueil, bg: 'bg-success/15', border: 'border-success', icon: DoorOpen },
  activite_dirigee: {
    label: PLAGE_TYPE_LABELS.activite_dirigee,
    bg: 'bg-warning/20',
    border: 'border-warning',
    icon: Sparkles,
  },
  activite_exterieure: {
    label: PLAGE_TYPE_LABELS.activite_exterieure,
    bg: 'bg-exterieur',
    border: 'border-success',
    icon: TreePine,
  },
  rituel: { label: PLAGE_TYPE_LABELS.rituel, bg: 'bg-primary/10', border: 'border-primary', icon: Music },
  repas: { label: PLAGE_TYPE_LABELS.repas, bg: 'bg-accent/15', border: 'border-accent', icon: UtensilsCrossed },
  sieste: { label: PLAGE_TYPE_LABELS.sieste, bg: 'bg-sieste', border: 'border-sieste-bord', icon: Moon },
  jeu_libre: { label: PLAGE_TYPE_LABELS.jeu_libre, bg: 'bg-secondary', border: 'border-muted-foreground', icon: ToyBrick },
  transition: {
    label: PLAGE_TYPE_LABELS.transition,
    bg: 'bg-secondary/60',
    border: 'border-muted-foreground',
    icon: ArrowLeftRight,
  },
  depart: { label: PLAGE_TYPE_LABELS.depart, bg: 'bg-accent/10', border: 'border-accent/60', icon: LogOut },
};

export interface PlageTypeCouleur {
  fond: string;
  lisere: string;
}

export const PLAGE_TYPE_COULEURS: Readonly<Record<PlageType, PlageTypeCouleur>> = {
  accueil: { fond: '#ECF2EC', lisere: '#7DAA80' },
  activite_exterieure: { fond: '#D9EEDB', lisere: '#7DAA80' },
  activite_dirigee: { fond: '#FCF5DB', lisere: '#F1CB4B' },
  rituel: { fond: '#EAEFF3', lisere: '#2E5A8A' },
  repas: { fond: '#FCEBE4', lisere: '#E97C49' },
  depart: { fond: '#FDF2ED', lisere: '#F2B092' },
  sieste: { fond: '#F3E8FF', lisere: '#C084FC' },
  jeu_libre: { fond: '#F0EBE6', lisere: '#6B7280' },
  transition: { fond: '#F6F3F0', lisere: '#6B7280' },
};

export interface PlageTypeFamille {
  cle: string;
  /** The kind whose pastels draw the family's swatch. */
  representant: PlageType;
  types: readonly PlageType[];
}

export const PLAGE_TYPE_FAMILLES: readonly PlageTypeFamille[] = [
  { cle: 'accueil', representant: 'activite_exterieure', types: ['accueil', 'activite_exterieure'] },
  { cle: 'activite', representant: 'activite_dirigee', types: ['activite_dirigee'] },
  { cle: 'rituel', representant: 'rituel', types: ['rituel'] },
  { cle: 'repas', representant: 'repas', types: ['repas', 'depart'] },
  { cle: 'sieste', representant: 'sieste', types: ['sieste'] },
  { cle: 'libre', representant: 'jeu_libre', types: ['jeu_libre', 'transition'] },
];
