// The today screen's store: which answers reach the screen, and what a failed action leaves shown.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { listMateriel, type Materiel } from '../material';
import { loadLatestDayPlanning, savePlanningResult, type ContextePlanning, type PlagePlanifiee, type ResultatPlanning } from '../planning';
import { useAujourdhuiStore, type EnregistrerJour } from './aujourdhuiStore';
import { lireDonneesDemarrage, type DonneesDemarrage } from './demarrage';
import { construireContexteJour, genererUnJour, plageAvecAutreIdee } from './planJour';

vi.mock('./demarrage', () => ({ lireDonneesDemarrage: vi.fn(), startWorkAfterShown: vi.fn() }));
vi.mock('../material', () => ({ listMateriel: vi.fn() }));
vi.mock('./planJour', async (original) => ({
  ...(await original<typeof import('./planJour')>()),
  construireContexteJour: vi.fn(),
  genererUnJour: vi.fn(),
  plageAvecAutreIdee: vi.fn(),
}));
vi.mock('../planning', async (original) => ({
  ...(await original<typeof import('../planning')>()),
  getMeteo: vi.fn(async () => ({ ok: false })),
  loadLatestDayPlanning: vi.fn(),
  savePlanningResult: vi.fn(),
}));

const store = () => useAujourdhuiStore.getState();
const TOUS_LES_JOURS = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi', 'dimanche'];
const materiel = (id: number) => ({ id, nom: `matériel ${id}`, est_disponible: true }) as Materiel;
const donnees = (prenoms: string[]): DonneesDemarrage => ({
  prenom: 'Marie',
  adresse: '',
  enfants: prenoms.map((prenom, i) => ({
    id: i + 1,
    prenom,
    photo_path: null,
    date_naissance: '2023-05-10',
    jours_presence: TOUS_LES_JOURS,
    demi_journees: {},
    allergies: [],
  })) as unknown as DonneesDemarrage['enfants'],
  profilId: 1,
  catalogue: [],
  materiels: [materiel(1)],
  mapping: new Map(),
});
const plage = (titre: string): PlagePlanifiee => ({
  plageHoraireId: 4,
  heureDebut: '09:00',
  heureFin: '10:00',
  type: 'activite',
  nom: 'matin',
  activite: { activiteId: titre, titre, themes: [], enfantsConcernes: [1], duree: 30, materielRequis: [], raisonsDuChoix: [] },
});
const jourStocke = (plages: PlagePlanifiee[]) =>
  ({ id: 1, date: '', profil_id: 1, jour: { date: '', plages }, date_generation: '' }) as Awaited<ReturnType<typeof loadLatestDayPlanning>>;
const plagesAffichees = () => {
  const e = store().etat;
  return e.kind === 'ready' ? e.plages.map((p) => p.activite?.titre) : e.kind;
};

/** A promise the test settles when it chooses. */
function held<T>() {
  let settle!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (settle = resolve));
  return { promise, settle };
}

/** A visit whose day shows the painting slot. */
async function jourPret(): Promise<void> {
  vi.mocked(lireDonneesDemarrage).mockResolvedValue(donnees(['Léa']));
  vi.mocked(loadLatestDayPlanning).mockResolvedValue(jourStocke([plage('peinture')]));
  await store().ouvrir();
  expect(plagesAffichees()).toEqual(['peinture']);
}

beforeEach(() => {
  vi.mocked(construireContexteJour).mockResolvedValue({ profilPlages: [{ id: 4, type: 'activite_dirigee', est_protegee: false }] } as unknown as ContextePlanning);
  vi.mocked(genererUnJour).mockReturnValue({ joursPlanifies: [{ date: '', plages: [plage('comptines')] }], alertes: [] } as unknown as ResultatPlanning);
});
afterEach(() => {
  store().fermer();
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe('useAujourdhuiStore', () => {
  it('drops the start-up answer of a visit that was left for a newer one', async () => {
    const ancienne = held<DonneesDemarrage>();
    vi.mocked(lireDonneesDemarrage).mockReturnValueOnce(ancienne.promise).mockResolvedValueOnce(donnees([]));
    vi.mocked(loadLatestDayPlanning).mockResolvedValue(jourStocke([plage('peinture')]));
    const premiere = store().ouvrir();
    store().fermer();
    await store().ouvrir();
    ancienne.settle(donnees(['Léa']));
    await premiere;
    expect(store().etat).toEqual({ kind: 'no-children' });
    expect(store().donnees?.enfants).toEqual([]);
  });

  it('shows a failed start-up as the error view, and a retry that works as the day', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.mocked(lireDonneesDemarrage).mockRejectedValueOnce(new Error('database is locked')).mockResolvedValue(donnees(['Léa']));
    vi.mocked(loadLatestDayPlanning).mockResolvedValue(null);
    await store().ouvrir();
    expect(store().etat).toEqual({ kind: 'error', message: 'database is locked' });
    await store().demarrer();
    expect(store().etat).toEqual({ kind: 'no-planning', profilId: 1 });
  });

  it('keeps a swap whose save failed on screen with its undo, and a failed search changes nothing', async () => {
    await jourPret();
    vi.mocked(plageAvecAutreIdee).mockReturnValue(plage('pâte à sel'));
    const refuse: EnregistrerJour = vi.fn(async () => ({ ok: false }));

    await store().proposerAutreIdee(4, refuse);
    expect(plagesAffichees()).toEqual(['pâte à sel']);
    expect(vi.mocked(refuse).mock.calls[0][0]).toMatchObject({ profilId: 1, mood: 'normal' });
    expect([...store().annulables]).toEqual([4]);

    expect(await store().annulerChangement(4, refuse)).toBe(false);
    expect(plagesAffichees()).toEqual(['peinture']);
    expect(store().annulables.size).toBe(0);

    vi.mocked(construireContexteJour).mockRejectedValueOnce(new Error('no such table: plages'));
    await expect(store().proposerAutreIdee(4, refuse)).rejects.toThrow('no such table: plages');
    expect(plagesAffichees()).toEqual(['peinture']);
    expect(store().annulables.size).toBe(0);
  });

  it('shows a generation whose save failed as the error view; one that ends after the visit leaves the next alone', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await jourPret();
    vi.mocked(savePlanningResult).mockRejectedValueOnce(new Error('disk full'));
    expect(await store().regenererJournee()).toBeNull();
    expect(store().etat).toEqual({ kind: 'error', message: 'disk full' });

    await jourPret();
    const sauvegarde = held<void>();
    vi.mocked(savePlanningResult).mockReturnValueOnce(sauvegarde.promise);
    const generation = store().genererJournee('fatigues', 1);
    store().fermer();
    vi.mocked(loadLatestDayPlanning).mockResolvedValue(null);
    await store().ouvrir();
    sauvegarde.settle();
    await generation;
    expect(store().etat).toEqual({ kind: 'no-planning', profilId: 1 });
  });

  it('keeps the material shown when reading it again fails', async () => {
    await jourPret();
    vi.mocked(listMateriel).mockRejectedValueOnce(new Error('database is locked'));
    await expect(store().rechargerMateriel()).rejects.toThrow('database is locked');
    expect(store().donnees?.materiels).toEqual([materiel(1)]);
    vi.mocked(listMateriel).mockResolvedValueOnce([materiel(1), materiel(2)]);
    await store().rechargerMateriel();
    expect(store().donnees?.materiels.map((m) => m.id)).toEqual([1, 2]);
  });
});
