// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { createElement, useState } from 'react';
import { describe, expect, it } from 'vitest';
import type { PaletteSaison } from './calendrier';
import {
  PROPRIETES_PALETTE,
  applySaisonPalette,
  choisirCouleurTexte,
  melanger,
  proprietesPalette,
  removeSaisonPalette,
  tripletHsl,
  useSaisonPalette,
} from './palette';

const arrondi = (x: number) => Math.round(x * 100) / 100;

describe('text colour on the accent', () => {
  it.each<[string, 'clair' | 'sombre', string, number, string]>([
    // White reaches only 1.38 on this yellow.
    ['#FFD93D', 'clair', 'sombre', 10.66, '#1F2937'],
    // Neither tone reaches 4.5 (white 3.56, dark 4.12): the better one is taken.
    ['#5E9463', 'clair', 'sombre', 4.12, '#1F2937'],
    // White 4.49 misses 4.5 by a hair but still beats dark (3.27).
    ['#C2571C', 'clair', 'clair', 4.49, '#FFFFFF'],
    ['#1F3A5F', 'sombre', 'clair', 11.48, '#FFFFFF'],
    ['#FFFFFF', 'sombre', 'sombre', 14.68, '#1F2937'],
  ])('%s preferring %s gives %s (%f)', (accent, prefere, ton, contraste, couleur) => {
    const choix = choisirCouleurTexte(accent, prefere)!;
    expect([choix.ton, arrondi(choix.contraste), choix.couleur]).toEqual([ton, contraste, couleur]);
  });

  it('prefers the light tone by default and reads short and bare forms', () => {
    expect(choisirCouleurTexte('#000')?.ton).toBe('clair');
    expect(choisirCouleurTexte('  abc ')).toEqual(choisirCouleurTexte('#AABBCC'));
    for (const faux of ['#GGGGGG', '#12345', '##123456', 'rgb(0,0,0)', '']) expect(choisirCouleurTexte(faux)).toBeNull();
  });
});

describe('colour arithmetic', () => {
  it.each([
    ['#FFD93D', '48 100% 62%'],
    ['#1F2937', '215 28% 17%'],
    ['#FFFFFF', '0 0% 100%'],
    ['#000000', '0 0% 0%'],
    ['#FF0080', '330 100% 50%'], // red maximum with G < B wraps round the circle
    ['#00873E', '148 100% 26%'],
    ['#6B2D8B', '280 51% 36%'],
  ])('%s is %s', (hex, hsl) => expect(tripletHsl(hex)).toBe(hsl));

  it('mixes toward white or black, halves rounding up, share clamped', () => {
    expect(melanger('#FFD93D', 'blanc', 0.14)).toBe('#ffde58');
    expect(melanger('#FFD93D', 'blanc', 0.92)).toBe('#fffcef');
    expect(melanger('#010101', 'noir', 0.5)).toBe('#010101'); // 0.5 rounds up
    expect(melanger('#808080', 'blanc', 2)).toBe('#ffffff');
    expect(melanger('#808080', 'noir', -1)).toBe('#808080');
    expect(melanger('nope', 'noir', 0.1)).toBeNull();
  });
});

describe('palette properties', () => {
  it('builds the seven properties of a palette', () => {
    expect(proprietesPalette({ couleurs: ['#FFD93D', '#F2A93B'], texte: 'clair' })).toEqual({
      '--accent': '48 100% 62%',
      '--accent-foreground': '215 28% 17%',
      '--saison-bandeau': '48 100% 62%',
      '--saison-bandeau-fin': '48 100% 67%',
      '--saison-bandeau-texte': '215 28% 17%',
      '--saison-lisere': '48 100% 62%',
      '--saison-voile': '49 100% 97%',
    });
  });

  it('darkens the gradient end under light text', () => {
    // #2F5D50 mixed 14 % toward black is #285045.
    expect(proprietesPalette({ couleurs: ['#2F5D50'], texte: 'clair' })?.['--saison-bandeau-fin']).toBe(tripletHsl('#285045'));
  });

  it('gives nothing for an accent that is not a colour', () => {
    expect(proprietesPalette({ couleurs: ['#XYZXYZ', '#FFFFFF'], texte: 'clair' })).toBeNull();
    expect(proprietesPalette({ couleurs: [], texte: 'clair' })).toBeNull();
  });
});

describe('palette on the root element', () => {
  const root = () => document.documentElement.style;
  const ecrites = () => PROPRIETES_PALETTE.filter((p) => root().getPropertyValue(p) !== '');
  const jaune: PaletteSaison = { couleurs: ['#FFD93D'], texte: 'clair' };
  const vert: PaletteSaison = { couleurs: ['#2F5D50'], texte: 'clair' };

  it('applies and removes the seven properties, and leaves other properties alone', () => {
    root().setProperty('--background', '0 0% 100%');
    expect(applySaisonPalette(jaune)).toBe(true);
    expect(ecrites()).toHaveLength(7);
    expect(root().getPropertyValue('--accent')).toBe('48 100% 62%');
    removeSaisonPalette();
    expect(ecrites()).toEqual([]);
    expect(root().getPropertyValue('--background')).toBe('0 0% 100%');
    expect(applySaisonPalette({ couleurs: ['bleu'], texte: 'clair' })).toBe(false);
    expect(ecrites()).toEqual([]);
  });

  it('keeps the root in step with the palette of a mounted component', () => {
    let changer: (p: PaletteSaison | null) => void = () => {};
    function Porteur({ initiale }: { initiale: PaletteSaison | null }) {
      const [palette, setPalette] = useState(initiale);
      changer = setPalette;
      useSaisonPalette(palette);
      return null;
    }
    const vue = render(createElement(Porteur, { initiale: jaune }));
    expect(root().getPropertyValue('--accent')).toBe('48 100% 62%');
    act(() => changer(vert));
    expect(root().getPropertyValue('--accent')).toBe(tripletHsl('#2F5D50'));
    act(() => changer({ couleurs: ['pas une couleur'], texte: 'clair' }));
    expect(ecrites()).toEqual([]);
    act(() => changer(jaune));
    expect(ecrites()).toHaveLength(7);
    act(() => changer(null));
    expect(ecrites()).toEqual([]);
    act(() => changer(vert));
    vue.unmount();
    expect(ecrites()).toEqual([]);
  });
});
