// The head of the today screen: the season banner, the greeting with the date, the weather and
// the number of children expected, then the yearly question.
import { Users } from 'lucide-react';
import { intlLocale, useTranslation } from '../app/i18n';
import type { EtatSaison } from '../catalogue/saison';
import { ICONES_METEO, ICONE_SANS_PREVISION, formatTemperature, libelleMeteo, type MeteoActuelle } from '../planning';
import { BandeauSaison } from './BandeauSaison';
import { QuestionFete } from './QuestionFete';

const BADGE = 'flex items-center gap-2 rounded-full border bg-card px-3 py-1.5 text-sm';

export function BadgeMeteo({ meteo, lieu }: { meteo: MeteoActuelle; lieu: string | null }) {
  const { t } = useTranslation();
  const Icone = ICONES_METEO[meteo.icon] ?? ICONE_SANS_PREVISION;
  if (meteo.condition === 'indisponible') {
    return (
      <span className={BADGE} title={t('aujourdhui.header.meteo.tip_unavailable')} data-testid="badge-meteo">
        <Icone className="size-4" aria-hidden />
        {t('aujourdhui.header.meteo.indisponible')}
      </span>
    );
  }
  const temperature = meteo.temperatureC === null ? '' : `, ${formatTemperature(meteo.temperatureC)}`;
  const label = libelleMeteo(meteo.label, t);
  return (
    <span className={BADGE} title={lieu ?? label} data-testid="badge-meteo">
      <Icone className="size-4" aria-hidden />
      {label}
      {temperature}
    </span>
  );
}

export interface EnTeteJourneeProps {
  prenom: string;
  aujourdhui: Date;
  meteo: MeteoActuelle;
  lieuMeteo: string | null;
  nombreEnfants: number;
  saison: EtatSaison;
}

export function EnTeteJournee({ prenom, aujourdhui, meteo, lieuMeteo, nombreEnfants, saison }: EnTeteJourneeProps) {
  const { t, i18n } = useTranslation();
  const date = aujourdhui.toLocaleDateString(intlLocale(i18n.language), { weekday: 'long', day: 'numeric', month: 'long' });
  return (
    <header className="space-y-4">
      {saison.nomTheme !== null && (
        <BandeauSaison
          nom={saison.nomTheme}
          finLe={saison.finLe}
          clinOeil={saison.nomClinOeil}
          clinOeilPorteLeBandeau={saison.clinOeilPorteLeBandeau}
        />
      )}
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="text-3xl font-bold">
            {prenom ? t('aujourdhui.header.bonjour_prenom', { prenom }) : t('aujourdhui.header.bonjour')}
          </h1>
          <p className="text-muted-foreground">{date}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <BadgeMeteo meteo={meteo} lieu={lieuMeteo} />
          <span className={BADGE} data-testid="badge-enfants">
            <Users className="size-4" aria-hidden />
            {t('aujourdhui.header.enfants_prevus', { n: nombreEnfants })}
          </span>
        </div>
      </div>
      <QuestionFete />
    </header>
  );
}
