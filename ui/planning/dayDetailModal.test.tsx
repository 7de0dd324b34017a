// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../app/i18n';
import { DayDetailModal } from './DayDetailModal';
import { activite } from '../test/planningFixtures';
import type { PlagePlanifiee } from './records';

beforeEach(() => changeLanguage('fr'));
afterEach(cleanup);

const PEINTURE = activite('peinture', { titre: 'Peinture au doigt' });
const COMPTINE = activite('comptine', { titre: 'Comptine à gestes' });

/** A fresh array each call, as the planning page hands over after every reload of its plans. */
const stocke = (a = PEINTURE): PlagePlanifiee[] => [
  {
    plageHoraireId: 1,
    heureDebut: '09:30',
    heureFin: '10:15',
    type: 'activite_dirigee',
    nom: 'activité du matin',
    activite: { activiteId: a.id, titre: a.titre, themes: [a.theme_principal], enfantsConcernes: [], duree: 20, materielRequis: [], raisonsDuChoix: [] },
  },
];

function montrer(plages: PlagePlanifiee[]) {
  const props = {
    open: true,
    onOpenChange: vi.fn(),
    date: '2099-03-03',
    catalogue: [PEINTURE, COMPTINE],
    materiels: [],
    mapping: new Map<string, number[]>(),
    onSave: vi.fn(async () => {}),
  };
  const vue = render(<DayDetailModal {...props} plagesStockees={plages} />);
  return (suivantes: PlagePlanifiee[]) => vue.rerender(<DayDetailModal {...props} plagesStockees={suivantes} />);
}

describe('DayDetailModal', () => {
  it('keeps what she changed when the page reloads its plans, and follows the stored day until she does', async () => {
    const user = userEvent.setup();
    const recharger = montrer(stocke());

    // Nothing changed yet: a reload that brings another stored day shows it.
    recharger(stocke(COMPTINE));
    expect(screen.getByText('Comptine à gestes')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: "retirer l'activité" }));
    expect(screen.getByText('modifications non enregistrées.')).toBeTruthy();

    // The same stored day again, as a new array: her change stays, and so does the save.
    recharger(stocke(COMPTINE));
    expect(screen.getByText('modifications non enregistrées.')).toBeTruthy();
    expect(screen.queryByText('Comptine à gestes')).toBeNull();
    expect(screen.getByRole('button', { name: 'enregistrer' })).toHaveProperty('disabled', false);
  });
});
