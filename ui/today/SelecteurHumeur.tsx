// The mood of the group today: one pill per mood; another mood rebuilds the day once confirmed.
import { useState } from 'react';
import { useTranslation } from '../app/i18n';
import { ConfirmDialog, cn } from '../app/kit';
import type { TypeJournee } from '../planning';
import { HUMEURS } from './planJour';

const APPARENCE: Record<TypeJournee, { emoji: string; actif: string }> = {
  normal: { emoji: '✅', actif: 'bg-success/15 border-success' },
  fatigues: { emoji: '😴', actif: 'bg-primary/10 border-primary' },
  energiques: { emoji: '⚡', actif: 'bg-warning/20 border-warning' },
  patraque: { emoji: '🤒', actif: 'bg-destructive/10 border-destructive' },
  'tout-dedans': { emoji: '🌧️', actif: 'bg-secondary border-muted-foreground' },
};

export const cleHumeur = (mood: TypeJournee) => `aujourdhui.mood.${mood.replace(/-/g, '_')}`;

export function SelecteurHumeur({ mood, onChange }: { mood: TypeJournee; onChange: (mood: TypeJournee) => void }) {
  const { t } = useTranslation();
  const [choix, setChoix] = useState<TypeJournee | null>(null);
  return (
    <div className="no-print flex flex-wrap gap-2" role="group">
      {HUMEURS.map((h) => (
        <button
          key={h}
          type="button"
          aria-pressed={h === mood}
          onClick={() => h !== mood && setChoix(h)}
          className={cn(
            'flex items-center gap-2 rounded-full border-2 px-4 py-1.5 text-sm font-semibold',
            h === mood ? APPARENCE[h].actif : 'border-border bg-card hover:bg-secondary/50',
          )}
        >
          <span aria-hidden>{APPARENCE[h].emoji}</span>
          {t(cleHumeur(h))}
        </button>
      ))}
      <ConfirmDialog
        open={choix !== null}
        onOpenChange={(o) => !o && setChoix(null)}
        title={choix ? t('aujourdhui.mood.confirm.title', { label: t(cleHumeur(choix)) }) : ''}
        description={t('aujourdhui.mood.confirm.description')}
        confirmLabel={t('aujourdhui.mood.confirm.confirm')}
        cancelLabel={t('aujourdhui.mood.confirm.cancel')}
        onConfirm={() => {
          const choisi = choix;
          setChoix(null);
          if (choisi) onChange(choisi);
        }}
      />
    </div>
  );
}
