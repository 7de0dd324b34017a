// An activity's long texts cut into what the activity sheet lists.
import type { Materiel } from '../material';
import { motsSignificatifs } from '../catalogue';
import { cleMateriel, motsMateriel } from './filtres';

/** The steps of a `deroule`: one per line, or, written on one line, one per "1." "2."… marker. */
export function splitDeroule(texte: string): string[] {
  if (!texte) return [];
  const lignes = texte
    .split(/[\r\n]+/)
    .map((l) => l.trim())
    .filter((l) => l !== '');
  if (lignes.length > 1) return lignes.map((l) => l.replace(/^\d+\.\s*/, '').trim()).filter((l) => l !== '');
  return texte
    .split(/(?<!\d)\d+\.\s*/)
    .map((l) => l.trim())
    .filter((l) => l !== '');
}

/** The variations of an activity: one per ",", ";" or line. */
export function splitVariations(texte: string): string[] {
  if (!texte) return [];
  return texte
    .split(/[,;\r\n]/)
    .map((v) => v.trim())
    .filter((v) => v !== '');
}

export interface MotMateriel {
  token: string;
  materiel: Materiel | null;
}

/**
 * The material words of an activity, each paired with the first material of the library whose
 * own words hold it (singular and plural alike; describing words such as "gros" are left out); a
 * material serves one word only, so two words never claim the same object.
 */
export function matchMaterielTokens(texte: string, materiels: readonly Materiel[]): MotMateriel[] {
  const motsDe = materiels.map((m) => new Set(motsMateriel(m.nom)));
  const pris = new Set<number>();
  const cles = new Set<string>();
  return motsSignificatifs(texte).flatMap((token): MotMateriel[] => {
    const cle = cleMateriel(token);
    if (cle === null || cles.has(cle)) return [];
    cles.add(cle);
    const index = motsDe.findIndex((mots, i) => !pris.has(i) && mots.has(cle));
    if (index < 0) return [{ token, materiel: null }];
    pris.add(index);
    return [{ token, materiel: materiels[index] }];
  });
}
