// The child page's "préférences observées": what the child's ratings of the last 30, 60 or 90
// days say about the themes and activities the child enjoys.
import { useState } from 'react';
import { useTranslation } from '../app/i18n';
import { cn, useLoad } from '../app/kit';
import { loadActivites, type Activite } from '../catalogue';
import { hexToRgba, useThemesMaterielStore } from '../material';
import { addDays, toIsoDate } from '../app/dates';
import {
  PERIODES_JOURS,
  coupsDeCoeur,
  domainesACreuser,
  domainesPreferes,
  evolutionHebdomadaire,
  type NotationLue,
  type PeriodeJours,
} from './preferencesObservees';
import { ratingRepo } from './ratingRepo';

const SEUIL_PANNEAU = 5;
const SEUIL_PEU_DE_DONNEES = 15;
const COULEUR_SANS_THEME = '#888888';

/** The child's ratings since a date, newest first (by date, then id). */
export async function listNotationsDepuis(enfantId: number, since: string): Promise<NotationLue[]> {
  const ratings = await ratingRepo.list(enfantId, since);
  return ratings.map((r) => ({ id: r.id, planningDate: r.planningDate, activiteId: r.activiteId, value: r.value, note: r.note }));
}

function useThemeLook() {
  const themes = useThemesMaterielStore((s) => s.themes);
  return (domaine: string) => {
    const theme = themes.find((th) => th.id === domaine);
    return { color: theme?.color ?? COULEUR_SANS_THEME, emoji: theme?.emoji || '•' };
  };
}

export function ChildPreferencesPanel({ enfantId, prenom }: { enfantId: number; prenom: string }) {
  const { t } = useTranslation();
  const [periode, setPeriode] = useState<PeriodeJours>(30);
  const [aujourdhui] = useState(() => new Date());
  const look = useThemeLook();

  // A failed reading is told; the lists read before stay on screen.
  const lues = useLoad(
    async () => {
      const since = toIsoDate(addDays(aujourdhui, -periode));
      const [notations, activites] = await Promise.all([listNotationsDepuis(enfantId, since), loadActivites()]);
      return { notations, activites };
    },
    [enfantId, periode, aujourdhui],
    { tag: 'ChildPreferencesPanel load', errorKey: 'enfants.preferences.load_error' },
  );
  const { notations, activites } = lues.value ?? { notations: [] as NotationLue[], activites: [] as Activite[] };
  const loading = lues.loading;

  if (loading) return <p className="text-muted-foreground">{t('enfants.preferences.chargement')}</p>;
  if (notations.length < SEUIL_PANNEAU) {
    return (
      <div className="flex flex-col gap-1 text-muted-foreground">
        <p>{t('enfants.preferences.peu_notations', { prenom, n: notations.length, period: periode })}</p>
        <p>{t('enfants.preferences.invitation_pastilles')}</p>
      </div>
    );
  }

  const preferes = domainesPreferes(notations, activites);
  const coups = coupsDeCoeur(notations, activites);
  const aCreuser = domainesACreuser(notations, activites);
  const semaines = evolutionHebdomadaire(notations, periode, aujourdhui);
  const maxSemaine = Math.max(1, ...semaines.map((s) => s.total));

  return (
    <div className="flex flex-col gap-6">
      <div role="radiogroup" aria-label={t('enfants.preferences.periode_aria')} className="flex flex-wrap items-center gap-2">
        <span className="text-sm font-medium">{t('enfants.preferences.periode_label')}</span>
        {PERIODES_JOURS.map((n) => (
          <button
            key={n}
            type="button"
            role="radio"
            aria-checked={n === periode}
            onClick={() => setPeriode(n)}
            className={cn(
              'rounded-full border-2 px-3 py-1 text-sm font-medium',
              n === periode ? 'border-primary bg-primary text-primary-foreground' : 'border-border hover:bg-muted',
            )}
          >
            {t('enfants.preferences.n_jours', { n })}
          </button>
        ))}
        {notations.length < SEUIL_PEU_DE_DONNEES && (
          <span className="text-sm text-muted-foreground italic">{t('enfants.preferences.peu_de_donnees')}</span>
        )}
      </div>

      <section className="flex flex-col gap-3">
        <h3 className="font-semibold">{t('enfants.preferences.ce_que_prefere', { prenom })}</h3>
        {preferes.length === 0 ? (
          <p className="text-muted-foreground italic">{t('enfants.preferences.pas_de_signal')}</p>
        ) : (
          preferes.map((d) => {
            const { color, emoji } = look(d.domaine);
            return (
              <div key={d.domaine} className="flex flex-col gap-2 rounded-xl border bg-card p-3" style={{ borderLeft: `4px solid ${color}` }} data-testid="domaine-prefere">
                <div className="flex items-center gap-2">
                  <span aria-hidden="true">{emoji}</span>
                  <span className="flex-1 font-medium">{t(`themes.${d.domaine}`)}</span>
                  <span className="text-sm text-muted-foreground">{`#${d.rank}`}</span>
                </div>
                <div className="h-1.5 rounded-full bg-muted">
                  <div className="h-full rounded-full" style={{ width: `${Math.round(d.proportion * 100)}%`, backgroundColor: color }} />
                </div>
                {d.exemplesTitresActivites.length > 0 && (
                  <p className="text-sm text-muted-foreground">
                    {t('enfants.preferences.par_exemple', { exemples: d.exemplesTitresActivites.join(' · ') })}
                  </p>
                )}
              </div>
            );
          })
        )}
      </section>

      {coups.length > 0 && (
        <section className="flex flex-col gap-2">
          <h3 className="font-semibold">{t('enfants.preferences.coups_de_coeur')}</h3>
          <ul className="flex flex-col gap-1">
            {coups.map((c) => (
              <li key={c.activite.id} data-testid="coup-de-coeur">
                <span className="font-medium">{c.activite.titre}</span> <span className="text-muted-foreground">{`${c.lovedCount} ♥`}</span>
                {c.firstNote && <span className="ml-2 italic">{`« ${c.firstNote} »`}</span>}
              </li>
            ))}
          </ul>
        </section>
      )}

      {aCreuser.length > 0 && (
        <section className="flex flex-col gap-2">
          <h3 className="font-semibold">{t('enfants.preferences.a_creuser')}</h3>
          {aCreuser.map((d) => {
            const { color, emoji } = look(d.domaine);
            return (
              <div key={d.domaine} className="rounded-xl p-3" style={{ backgroundColor: hexToRgba(color, 0.1) }} data-testid="domaine-a-creuser">
                <p className="font-medium">
                  <span aria-hidden="true">{emoji}</span> {t(`themes.${d.domaine}`)}
                </p>
                <p className="text-sm text-muted-foreground">{t('enfants.preferences.a_creuser_hint')}</p>
              </div>
            );
          })}
        </section>
      )}

      <section className="flex flex-col gap-2">
        <h3 className="font-semibold">{t('enfants.preferences.evolution')}</h3>
        <ul className="flex flex-col gap-1" data-testid="evolution">
          {semaines.map((s) => (
            <li key={s.weekStart} className="flex items-center gap-2 text-sm">
              <span className="w-12 font-mono text-muted-foreground">{s.weekStart.slice(5)}</span>
              <div className="h-3 flex-1 rounded bg-muted">
                {s.total > 0 && (
                  <div className="flex h-full overflow-hidden rounded" style={{ width: `${(s.total / maxSemaine) * 100}%` }}>
                    <div className="bg-emerald-400" style={{ width: `${(s.loved / s.total) * 100}%` }} />
                    <div className="bg-slate-300" style={{ width: `${(s.ok / s.total) * 100}%` }} />
                    <div className="bg-slate-500" style={{ width: `${(s.passed / s.total) * 100}%` }} />
                  </div>
                )}
              </div>
              <span className="w-6 text-right">{s.total}</span>
            </li>
          ))}
        </ul>
        <p className="flex flex-wrap gap-4 text-xs text-muted-foreground">
          <Legend className="bg-emerald-400" label={t('enfants.preferences.legende_adore')} />
          <Legend className="bg-slate-300" label={t('enfants.preferences.legende_ok')} />
          <Legend className="bg-slate-500" label={t('enfants.preferences.legende_pas_accroche')} />
        </p>
      </section>
    </div>
  );
}

function Legend({ className, label }: { className: string; label: string }) {
  return (
    <span className="flex items-center gap-1">
      <span aria-hidden="true" className={cn('inline-block size-3 rounded-sm', className)} />
      {label}
    </span>
  );
}
