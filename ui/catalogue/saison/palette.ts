// The season palette as colour properties of the root element, with a text colour that stays
// readable on the accent.
import { useEffect } from 'react';
import type { PaletteSaison } from './calendrier';

type Rgb = readonly [number, number, number];
export type Ton = PaletteSaison['texte'];

export const COULEURS_TEXTE: Readonly<Record<Ton, string>> = { clair: '#FFFFFF', sombre: '#1F2937' };
const CONTRASTE_MINIMUM = 4.5;

export const PROPRIETES_PALETTE = [
  '--accent',
  '--accent-foreground',
  '--saison-bandeau',
  '--saison-bandeau-fin',
  '--saison-bandeau-texte',
  '--saison-lisere',
  '--saison-voile',
] as const;

/** "#RGB" or "#RRGGBB", the "#" optional, surrounding spaces ignored; anything else is null. */
function lireCouleur(texte: string): Rgb | null {
  let hex = texte.trim();
  if (hex.startsWith('#')) hex = hex.slice(1);
  if (/^[0-9a-f]{3}$/i.test(hex)) hex = [...hex].map((c) => c + c).join('');
  if (!/^[0-9a-f]{6}$/i.test(hex)) return null;
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as unknown as Rgb;
}

/** Relative luminance as WCAG 2.0 defines it. */
function luminance([r, g, b]: Rgb): number {
  const lin = (c: number) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function contraste(a: Rgb, b: Rgb): number {
  const [la, lb] = [luminance(a), luminance(b)];
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

export interface CouleurTexte {
  ton: Ton;
  couleur: string;
  contraste: number;
}

/**
 * The preferred tone when it reaches the minimum contrast on the accent; otherwise the more
 * readable of the two ("clair" on a tie). Null when the accent is not a colour.
 */
export function choisirCouleurTexte(accent: string, prefere: Ton = 'clair'): CouleurTexte | null {
  const fond = lireCouleur(accent);
  if (!fond) return null;
  const choix = (ton: Ton): CouleurTexte => ({
    ton,
    couleur: COULEURS_TEXTE[ton],
    contraste: contraste(lireCouleur(COULEURS_TEXTE[ton])!, fond),
  });
  const voulu = choix(prefere);
  if (voulu.contraste >= CONTRASTE_MINIMUM) return voulu;
  const [clair, sombre] = [choix('clair'), choix('sombre')];
  return sombre.contraste > clair.contraste ? sombre : clair;
}

const hex2 = (n: number) => n.toString(16).padStart(2, '0');

/** Moves each channel a share `t` (0 to 1) of the way toward white or black. */
export function melanger(couleur: string, vers: 'blanc' | 'noir', t: number): string | null {
  const rgb = lireCouleur(couleur);
  if (!rgb) return null;
  const part = Math.min(1, Math.max(0, t));
  const cible = vers === 'blanc' ? 255 : 0;
  return '#' + rgb.map((c) => hex2(Math.round(c + (cible - c) * part))).join('');
}

/** "H S% L%" in whole numbers: the form the style sheet's colour tokens take. */
export function tripletHsl(couleur: string): string | null {
  const rgb = lireCouleur(couleur);
  if (!rgb) return null;
  const [r, g, b] = rgb.map((c) => c / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === r) h = ((g - b) / d + (g < b ? 6 : 0)) * 60;
    else if (max === g) h = ((b - r) / d + 2) * 60;
    else h = ((r - g) / d + 4) * 60;
  }
  return `${Math.round(h)} ${Math.round(s * 100)}% ${Math.round(l * 100)}%`;
}

export type ProprietesPalette = Partial<Record<(typeof PROPRIETES_PALETTE)[number], string>>;

/** The root properties of a palette, or null when its accent is not a colour. */
export function proprietesPalette(palette: PaletteSaison): ProprietesPalette | null {
  const accentTexte = palette.couleurs[0] ?? '';
  const accent = tripletHsl(accentTexte);
  const texte = choisirCouleurTexte(accentTexte, palette.texte);
  if (!accent || !texte) return null;
  const texteHsl = tripletHsl(texte.couleur)!;
  // A darker end under light text, a lighter end under dark text: the gradient keeps its contrast.
  const fin = melanger(accentTexte, texte.ton === 'clair' ? 'noir' : 'blanc', 0.14);
  const voile = melanger(accentTexte, 'blanc', 0.92);
  const proprietes: ProprietesPalette = {
    '--accent': accent,
    '--accent-foreground': texteHsl,
    '--saison-bandeau': accent,
    '--saison-bandeau-fin': (fin && tripletHsl(fin)) ?? accent,
    '--saison-bandeau-texte': texteHsl,
    '--saison-lisere': accent,
  };
  const voileHsl = voile && tripletHsl(voile);
  if (voileHsl) proprietes['--saison-voile'] = voileHsl;
  return proprietes;
}

/** Writes the palette on the root element; false (and nothing written) when it gives no properties. */
export function applySaisonPalette(palette: PaletteSaison): boolean {
  const proprietes = proprietesPalette(palette);
  if (!proprietes) return false;
  const style = document.documentElement.style;
  for (const [nom, valeur] of Object.entries(proprietes)) style.setProperty(nom, valeur);
  return true;
}

export function removeSaisonPalette(): void {
  const style = document.documentElement.style;
  for (const nom of PROPRIETES_PALETTE) style.removeProperty(nom);
}

/** Keeps the root element's season properties in step with `palette` while the caller is shown. */
export function useSaisonPalette(palette: PaletteSaison | null): void {
  // Keyed on the palette's content, so that a new but equal object does not repaint.
  const cle = palette ? `${palette.texte}|${palette.couleurs.join(',')}` : '';
  useEffect(() => {
    if (!palette || !applySaisonPalette(palette)) removeSaisonPalette();
    return removeSaisonPalette;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `cle` stands for the palette's content
  }, [cle]);
}
