// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../app/i18n';
import type { PlagePlanifiee } from '../planning';
import { BandeauSaison } from './BandeauSaison';
import { CartePlage, type CartePlageProps } from './CartePlage';

beforeAll(() => changeLanguage('fr'));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('BandeauSaison', () => {
  it.each([
    {
      cas: 'a theme with a special day that does not carry the banner',
      props: { nom: 'Printemps', finLe: new Date(2026, 3, 30), clinOeil: 'Pâques', clinOeilPorteLeBandeau: false },
      titre: 'Printemps',
      ligne: "jusqu'au 30 avril · c'est aussi Pâques",
    },
    {
      cas: 'the special day carrying the banner',
      props: { nom: 'Printemps', finLe: null, clinOeil: 'Pâques', clinOeilPorteLeBandeau: true },
      titre: 'Pâques',
      ligne: null,
    },
    {
      cas: 'the last day of the window',
      props: { nom: 'Hiver', finLe: new Date(2026, 2, 2), clinOeil: null, clinOeilPorteLeBandeau: false },
      titre: 'Hiver',
      ligne: 'dernier jour',
    },
  ])('$cas', ({ props, titre, ligne }) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 2, 18, 0));
    render(<BandeauSaison {...props} />);
    const bandeau = screen.getByTestId('bandeau-saison');
    expect(bandeau.firstChild?.textContent).toBe(titre);
    expect(bandeau.childNodes[1]?.textContent ?? null).toBe(ligne);
  });
});

describe('CartePlage', () => {
  const base = (plage: PlagePlanifiee, more: Partial<CartePlageProps> = {}): CartePlageProps => ({
    plage,
    enfantsParId: new Map([[1, { prenom: 'Léa' }]]),
    canUndo: false,
    materielDispo: [],
    mappingMateriel: new Map(),
    onOpenDetails: vi.fn(),
    onAutreIdee: vi.fn(),
    onUndo: vi.fn(),
    feteActive: 'printemps',
    ...more,
  });
  const slot = (type: string, activite?: Partial<NonNullable<PlagePlanifiee['activite']>>): PlagePlanifiee => ({
    plageHoraireId: 3,
    heureDebut: '09:30',
    heureFin: '10:30',
    type,
    nom: '',
    ...(activite
      ? { activite: { activiteId: 'A', titre: 'Parcours <b>moteur</b>', themes: ['motricite_globale'], enfantsConcernes: [1, 2], duree: 20, materielRequis: [], raisonsDuChoix: [], ...activite } }
      : {}),
  });

  it.each([
    ['a ritual with an activity attached', slot('rituel', {}), 'rituel'],
    ['a directed slot without activity', slot('activite_dirigee'), 'activité dirigée — aucune activité proposée'],
  ])('%s is a muted row', (_cas, plage, texte) => {
    render(<CartePlage {...base(plage)} />);
    expect(screen.getByTestId('plage-muette').textContent).toContain(texte);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('opens the sheet from the card and never from its action column; shows text as text', () => {
    const props = base(slot('activite_dirigee', { feteId: 'printemps' }), { ratingSlot: <button type="button">note</button> });
    render(<CartePlage {...props} />);
    const carte = screen.getByRole('button', { name: "voir les détails de l'activité Parcours <b>moteur</b> à 9h30" });
    expect(carte.textContent).toContain('avec Léa');
    expect(carte.textContent).toContain('motricité');
    expect(carte.style.borderLeftColor).toContain('saison-lisere');
    fireEvent.click(screen.getByRole('button', { name: 'autre idée' }));
    fireEvent.click(screen.getByRole('button', { name: 'note' }));
    fireEvent.keyDown(screen.getByRole('button', { name: 'note' }), { key: 'Enter' });
    expect(props.onAutreIdee).toHaveBeenCalledTimes(1);
    expect(props.onOpenDetails).not.toHaveBeenCalled();
    fireEvent.keyDown(carte, { key: ' ' });
    fireEvent.click(screen.getByRole('button', { name: 'détails' }));
    expect(props.onOpenDetails).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole('button', { name: 'annuler ce changement' })).toBeNull();
  });
});

describe('EditeurMot', () => {
  it('saves a word still waiting for its pause when the window closes, and when the card goes', async () => {
    const { flushPendingSaves } = await import('../app/kit');
    const { EditeurMot } = await import('./NotationsPlage');
    const saved: (string | null)[] = [];
    const onCommit = (note: string | null) => void saved.push(note);
    const first = render(<EditeurMot note="déjà" onCommit={onCommit} />);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'a ri' } });
    expect(saved).toEqual([]);
    await flushPendingSaves();
    expect(saved).toEqual(['a ri']);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'a beaucoup ri' } });
    first.unmount();
    expect(saved).toEqual(['a ri', 'a beaucoup ri']);
    // Nothing waits any more: a later close sends nothing twice.
    await flushPendingSaves();
    expect(saved).toHaveLength(2);
  });
});
