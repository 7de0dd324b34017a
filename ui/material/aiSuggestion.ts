// What an AI answer changes in the material dialog, and how the dialog gets the picture it sends.
import type { MaterialSuggestion } from '../ai';
import { parseDataUrl, photoPathToDataUrl } from '../photos';
import type { Lieu, ThemeMateriel } from './materiel';

/** The places an answer may name (French, any case) and the place each one means. */
export const LIEU_ALIASES: Readonly<Record<string, Lieu>> = {
  intérieur: 'interieur',
  interieur: 'interieur',
  extérieur: 'exterieur',
  exterieur: 'exterieur',
  'les deux': 'les_deux',
  les_deux: 'les_deux',
};

const AGE_DEFAULT = 12;
const AGE_MIN = 6;
const AGE_MAX = 60;

/** The dialog values an answer may change. */
export interface SuggestionTarget {
  nom: string;
  themes: string[];
  ageText: string;
  lieu: Lieu | null;
  notes: string;
}

function themeIdsByLabel(themes: readonly ThemeMateriel[]): Map<string, string> {
  // Later themes win over earlier ones that share a label up to letter case.
  return new Map(themes.map((theme) => [theme.label.toLowerCase(), theme.id]));
}

function suggestedAge(age: number | null | undefined): number {
  const value = !age ? AGE_DEFAULT : age;
  return Math.min(AGE_MAX, Math.max(AGE_MIN, value));
}

function lieuOf(text: string | null | undefined): Lieu | null {
  const key = (text ?? '').trim().toLowerCase();
  return Object.prototype.hasOwnProperty.call(LIEU_ALIASES, key) ? LIEU_ALIASES[key] : null;
}

/**
 * The values after an answer: themes, age and place replaced, notes when the answer has some,
 * the name only from a photo answer that names the object. Categories are never touched.
 */
export function applySuggestion(
  current: SuggestionTarget,
  answer: MaterialSuggestion,
  themes: readonly ThemeMateriel[],
  fromPhoto: boolean,
): SuggestionTarget {
  const byLabel = themeIdsByLabel(themes);
  const chosen = new Set<string>();
  for (const text of answer.themes ?? []) {
    const id = byLabel.get(String(text).toLowerCase());
    if (id) chosen.add(id);
  }
  return {
    nom: fromPhoto && answer.nom ? answer.nom : current.nom,
    themes: [...chosen],
    ageText: String(suggestedAge(answer.age_min_mois)),
    lieu: lieuOf(answer.lieu),
    notes: answer.notes ?? current.notes,
  };
}

export interface PhotoForAi {
  base64: string;
  mimeType: string;
}

/**
 * The picture of a stored photo as the AI service takes it. Only what photo storage accepts as a
 * picture is read; any other stored text fails as an unreadable photo and nothing is sent.
 */
export async function readPhotoForAi(photoPath: string): Promise<PhotoForAi> {
  const dataUrl = await photoPathToDataUrl(photoPath);
  const parsed = dataUrl ? parseDataUrl(dataUrl) : null;
  if (!parsed) throw new Error('photo illisible');
  return { base64: parsed.base64, mimeType: parsed.mime };
}
