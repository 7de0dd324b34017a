import { useTranslation } from '../app/i18n';
import { PLAGE_TYPE_COULEURS, PLAGE_TYPE_FAMILLES } from './plageTypeStyles';

/** What the colours of the timeline mean, family by family; closed until asked for. */
export function HorairesLegende() {
  const { t } = useTranslation();
  return (
    <details className="rounded-2xl border bg-card p-4 shadow-soft">
      <summary className="cursor-pointer text-base font-semibold text-primary">{t('reglages.horaires.legende.summary')}</summary>
      <ul className="mt-4 flex flex-col gap-2">
        {PLAGE_TYPE_FAMILLES.map((famille) => {
          const couleur = PLAGE_TYPE_COULEURS[famille.representant];
          return (
            <li key={famille.cle} className="flex items-center gap-3 text-base">
              <span
                aria-hidden="true"
                className="h-5 w-8 shrink-0 rounded-md border-l-4"
                style={{ backgroundColor: couleur.fond, borderLeftColor: couleur.lisere }}
              />
              {t(`reglages.horaires.legende.famille.${famille.cle}`)}
            </li>
          );
        })}
      </ul>
    </details>
  );
}
