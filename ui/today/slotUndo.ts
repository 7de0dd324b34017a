// One step of undo per slot after "another idea": the slot as it was, kept for ten seconds.
import type { PlagePlanifiee } from '../planning';

export const DUREE_ANNULATION_MS = 10_000;

export class SlotUndoRegistry {
  private readonly entrees = new Map<number, { plage: PlagePlanifiee; timer: ReturnType<typeof setTimeout> }>();

  /** @param onChange called whenever an entry comes or goes, so the screen can redraw. */
  constructor(private readonly onChange: () => void = () => undefined) {}

  /** Remembers `precedente` for the slot; a second change within the window remembers the intermediate slot. */
  registerUndo(plageId: number, precedente: PlagePlanifiee): void {
    const ancienne = this.entrees.get(plageId);
    if (ancienne) clearTimeout(ancienne.timer);
    const timer = setTimeout(() => {
      this.entrees.delete(plageId);
      this.onChange();
    }, DUREE_ANNULATION_MS);
    this.entrees.set(plageId, { plage: precedente, timer });
    this.onChange();
  }

  consumeUndo(plageId: number): PlagePlanifiee | undefined {
    const entree = this.entrees.get(plageId);
    if (!entree) return undefined;
    clearTimeout(entree.timer);
    this.entrees.delete(plageId);
    this.onChange();
    return entree.plage;
  }

  canUndo(plageId: number): boolean {
    return this.entrees.has(plageId);
  }

  undoableIds(): number[] {
    return [...this.entrees.keys()];
  }

  resetAll(): void {
    for (const { timer } of this.entrees.values()) clearTimeout(timer);
    const avait = this.entrees.size > 0;
    this.entrees.clear();
    if (avait) this.onChange();
  }
}
