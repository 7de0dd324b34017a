// The daily report being typed, kept aside as she types: one draft per child and day, in the
// settings table, so that a crash or a killed program loses at most the last moments of typing.
// The dialog brings it back when she opens that report again, and lets it go once the report is
// generated or she leaves it on purpose.
import { deleteSettings, getSettings, setSettings } from '../db';
import { COMPTE_RENDU_VIDE, type CompteRenduFormState } from './compteRenduForm';

const PREFIX = 'compte_rendu.brouillon.';

export function brouillonKey(enfantId: number, dateIso: string): string {
  return `${PREFIX}${enfantId}.${dateIso}`;
}

const CHOICES: Partial<Record<keyof CompteRenduFormState, readonly string[]>> = {
  repasAppetit: ['bien', 'moyen', 'peu'],
  gouterAppetit: ['bien', 'moyen', 'peu'],
  selles: ['oui', 'non'],
};

/**
 * The form a stored draft holds. A field of the wrong kind (a draft written by another version,
 * a damaged row) keeps the blank form's value rather than losing the whole draft; text that is not
 * a JSON object gives nothing.
 */
export function formFromBrouillon(text: string | null): CompteRenduFormState | null {
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
  const given = parsed as Record<string, unknown>;
  const form: Record<string, unknown> = { ...COMPTE_RENDU_VIDE };
  for (const [field, blank] of Object.entries(COMPTE_RENDU_VIDE)) {
    const value = given[field];
    const choices = CHOICES[field as keyof CompteRenduFormState];
    if (choices) {
      if (value === null || (typeof value === 'string' && choices.includes(value))) form[field] = value;
    } else if (typeof value === typeof blank) {
      form[field] = value;
    }
  }
  return form as unknown as CompteRenduFormState;
}

export async function loadBrouillon(enfantId: number, dateIso: string): Promise<CompteRenduFormState | null> {
  return formFromBrouillon(await getSettings(brouillonKey(enfantId, dateIso)));
}

/** Stores the draft's text as the dialog keeps it (the form as JSON), or removes it when empty. */
export async function storeBrouillon(enfantId: number, dateIso: string, text: string): Promise<void> {
  if (text === '') await deleteSettings(brouillonKey(enfantId, dateIso));
  else await setSettings(brouillonKey(enfantId, dateIso), text);
}
