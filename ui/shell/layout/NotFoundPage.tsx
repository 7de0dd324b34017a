import { useNavigate } from 'react-router';
import { useTranslation } from '../../app/i18n';
import { Button } from '../../app/kit';

export function NotFoundPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <div className="flex min-h-[60vh] flex-col items-center justify-center gap-5 text-center">
      <span role="img" aria-label={t('nav.not_found.emoji_label')} className="text-[64px] leading-none">
        🤔
      </span>
      <h1 className="text-3xl font-bold tracking-tight text-primary">{t('nav.not_found.title')}</h1>
      <p className="max-w-md text-base text-muted-foreground">{t('nav.not_found.body')}</p>
      <Button onClick={() => navigate('/')}>{t('nav.not_found.back')}</Button>
    </div>
  );
}
