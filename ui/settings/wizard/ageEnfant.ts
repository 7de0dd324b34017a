// A child's age as the wizard's child cards show it: months under two years, then years (and
// months). Counted on calendar fields, so no day is lost or gained across time-zone changes.

type Translate = (key: string, options?: Record<string, unknown>) => string;

function parseDate(text: string): { annee: number; mois: number; jour: number } | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const [annee, mois, jour] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(annee, mois - 1, jour);
  if (date.getFullYear() !== annee || date.getMonth() !== mois - 1 || date.getDate() !== jour) return null;
  return { annee, mois, jour };
}

export function ageEnfantTexte(dateNaissance: string | null, aujourdhui: Date, t: Translate): string {
  const naissance = dateNaissance ? parseDate(dateNaissance) : null;
  if (!naissance) return t('wizard.enfants.ageUnknown');
  let mois = (aujourdhui.getFullYear() - naissance.annee) * 12 + (aujourdhui.getMonth() + 1 - naissance.mois);
  if (aujourdhui.getDate() < naissance.jour) mois -= 1;
  if (mois < 24) return t('wizard.enfants.ageMonths', { count: Math.max(0, mois) });
  const annees = Math.floor(mois / 12);
  const reste = mois % 12;
  if (reste === 0) return t('wizard.enfants.ageYears', { count: annees });
  return t('wizard.enfants.ageYearsMonths', { years: annees, months: reste });
}
