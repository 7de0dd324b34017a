import { useTranslation } from '../../app/i18n';

/** Shown in the frame while a page's code is read, on its first visit. */
export function PageLoading() {
  const { t } = useTranslation();
  return <p data-page-loading className="text-base text-muted-foreground">{t('common.loading')}</p>;
}
