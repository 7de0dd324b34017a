// The season banner at the top of the today screen: today's seasonal theme (or the special day
// that carries it), until when it lasts, and a special day that also falls today.
import { intlLocale, useTranslation } from '../app/i18n';
import { toIsoDate } from '../app/dates';

export interface BandeauSaisonProps {
  nom: string;
  finLe?: Date | null;
  clinOeil?: string | null;
  clinOeilPorteLeBandeau: boolean;
}

export function BandeauSaison({ nom, finLe, clinOeil, clinOeilPorteLeBandeau }: BandeauSaisonProps) {
  const { t, i18n } = useTranslation();
  const titre = clinOeilPorteLeBandeau && clinOeil ? clinOeil : nom;
  const lignes: string[] = [];
  if (finLe) {
    lignes.push(
      toIsoDate(finLe) === toIsoDate(new Date())
        ? t('calendrier.bandeau.dernier_jour')
        : t('calendrier.bandeau.jusqu_au', {
            date: finLe.toLocaleDateString(intlLocale(i18n.language), { day: 'numeric', month: 'long' }),
          }),
    );
  }
  if (clinOeil && !clinOeilPorteLeBandeau) lignes.push(t('calendrier.bandeau.aussi_aujourdhui', { fete: clinOeil }));
  return (
    <div
      data-testid="bandeau-saison"
      className="rounded-2xl px-5 py-4"
      style={{
        background:
          'linear-gradient(100deg, hsl(var(--saison-bandeau, var(--accent))), hsl(var(--saison-bandeau-fin, var(--accent))))',
        color: 'hsl(var(--saison-bandeau-texte, var(--accent-foreground)))',
      }}
    >
      <p className="font-heading text-2xl font-bold">{titre}</p>
      {lignes.length > 0 && <p className="text-sm opacity-80">{lignes.join(' · ')}</p>}
    </div>
  );
}
