// The parts of an activity sheet that the day's view and the planning's day editor share: the
// title line and the sections material, steps, variations, benefits and safety. Every text is
// drawn as plain text: plans and catalogue rows may come from the companion application.
import { AlertTriangle } from 'lucide-react';
import type { ReactNode } from 'react';
import { ThemeChip, type Activite } from '../catalogue';
import { useTranslation } from '../app/i18n';
import type { Materiel } from '../material';
import type { ActivitePlanifiee } from './records';
import { matchMaterielTokens, splitDeroule, splitVariations } from './activiteTextes';

function Section({ titre, children }: { titre: string; children: ReactNode }) {
  return (
    <section className="space-y-2">
      <h3 className="text-sm font-semibold text-foreground">{titre}</h3>
      {children}
    </section>
  );
}

/** Up to four theme chips, the length and, when the catalogue record is known, place and energy. */
export function ActiviteTitreLigne({ choix, activite }: { choix: ActivitePlanifiee; activite: Activite | null }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap items-center gap-1.5 text-sm text-muted-foreground">
      {choix.themes.slice(0, 4).map((theme, i) => (
        <ThemeChip key={`${theme}-${i}`} theme={theme} />
      ))}
      <span>· {choix.duree} min</span>
      {activite && <span>· {t(`common.lieu.${activite.lieu}`)}</span>}
      {activite && (
        <span>
          · {t('aujourdhui.detail.energie', { val: t(`aujourdhui.detail.energie_niveau.${activite.energie_enfant}`) })}
        </span>
      )}
    </div>
  );
}

function MaterielNecessaire({ activite, materiels }: { activite: Activite; materiels: readonly Materiel[] }) {
  const { t } = useTranslation();
  const paires = matchMaterielTokens(activite.materiel_texte, materiels);
  if (paires.length === 0) return null;
  return (
    <Section titre={t('aujourdhui.detail.materiel_necessaire')}>
      <div className="flex flex-wrap gap-1.5">
        {paires.map(({ token, materiel }) =>
          materiel ? (
            <span
              key={token}
              title={t('aujourdhui.detail.materiel.trouve', { nom: materiel.nom })}
              className="rounded-full bg-success/15 px-2 py-0.5 text-xs text-success"
            >
              ✓ {materiel.nom}
            </span>
          ) : (
            <span
              key={token}
              title={t('aujourdhui.detail.materiel.absent')}
              className="rounded-full bg-warning/20 px-2 py-0.5 text-xs text-foreground"
            >
              {token}
            </span>
          ),
        )}
      </div>
      <p className="text-xs italic text-muted-foreground">{activite.materiel_texte}</p>
    </Section>
  );
}

/** Sections material, steps, variations, benefits and safety, each only when it has content. */
export function ActiviteSections({ activite, materiels }: { activite: Activite | null; materiels: readonly Materiel[] }) {
  const { t } = useTranslation();
  if (!activite) return null;
  const etapes = splitDeroule(activite.deroule);
  const variations = splitVariations(activite.variations);
  return (
    <div className="space-y-4">
      <MaterielNecessaire activite={activite} materiels={materiels} />
      {etapes.length > 0 && (
        <Section titre={t('aujourdhui.detail.comment_faire')}>
          <ol className="list-decimal space-y-1 pl-5 text-sm">
            {etapes.map((etape, i) => (
              <li key={i}>{etape}</li>
            ))}
          </ol>
        </Section>
      )}
      {variations.length > 0 && (
        <Section titre={t('aujourdhui.detail.variations_possibles')}>
          <ul className="list-disc space-y-1 pl-5 text-sm">
            {variations.map((v, i) => (
              <li key={i}>{v}</li>
            ))}
          </ul>
        </Section>
      )}
      {activite.benefices.trim() !== '' && (
        <Section titre={t('aujourdhui.detail.benefices')}>
          <p className="text-sm">{activite.benefices}</p>
        </Section>
      )}
      {activite.conseils_securite.trim() !== '' && (
        <div className="flex gap-2 rounded-md border border-warning bg-warning/10 p-3 text-sm">
          <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0 text-warning" aria-hidden />
          <p>
            <strong>{t('common.libelle', { libelle: t('aujourdhui.detail.vigilance') })}</strong> {activite.conseils_securite}
          </p>
        </div>
      )}
    </div>
  );
}
