// A child's age as the wizard's child cards show it: months under two years, then years (and
// months), with the wizard's own texts.
import { ageEnMois, texteAge, type AgeKeys } from '../../app/dates';

type Translate = (key: string, options?: Record<string, unknown>) => string;

const WIZARD_AGE_KEYS: AgeKeys = {
  inconnu: 'wizard.enfants.ageUnknown',
  mois: 'wizard.enfants.ageMonths',
  ans: 'wizard.enfants.ageYears',
  ansMois: 'wizard.enfants.ageYearsMonths',
};

export function ageEnfantTexte(dateNaissance: string | null, aujourdhui: Date, t: Translate): string {
  return texteAge(ageEnMois(dateNaissance, aujourdhui), WIZARD_AGE_KEYS, t);
}
