// The card of one slot of the day: a muted row for slots without an activity, otherwise the
// activity with its material, themes, children, rating row and actions.
import { Lightbulb, Undo2 } from 'lucide-react';
import type { KeyboardEvent, ReactNode, SyntheticEvent } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, cn } from '../app/kit';
import { PLAGE_TYPE_STYLES, type PlageTypeStyle } from '../day';
import { formatHeure } from '../app/dates';
import type { Materiel } from '../material';
import { MaterielChips, TYPES_PLAGE_ACTIVITE, type ActiviteMaterielMapping, type PlagePlanifiee } from '../planning';
import { ThemeChip } from '../catalogue';

export interface CartePlageProps {
  plage: PlagePlanifiee;
  enfantsParId: ReadonlyMap<number, { prenom: string }>;
  canUndo: boolean;
  materielDispo: readonly Materiel[];
  mappingMateriel: ActiviteMaterielMapping;
  onMaterielChanged?: () => Promise<void> | void;
  onOpenDetails: () => void;
  onAutreIdee: () => void;
  onUndo: () => void;
  ratingSlot?: ReactNode;
  feteActive: string | null;
  /** The children of the slot its activity does not suit ("pas adaptée à Noah, 6 mois"), if any. */
  horsAge?: string | null;
  /** The children of the slot kept apart from its activity, and why ("à part : Noah (8 mois, …)"), if any. */
  aPart?: string | null;
}

const styleDe = (type: string): PlageTypeStyle | undefined => PLAGE_TYPE_STYLES[type as keyof typeof PLAGE_TYPE_STYLES];

// The rating area and the action column handle their own clicks and keys: the card must not
// open the sheet for them.
const garder = (e: SyntheticEvent) => e.stopPropagation();

export function CartePlage(props: CartePlageProps) {
  const { plage } = props;
  const { t } = useTranslation();
  const style = styleDe(plage.type);
  const activite = plage.activite;

  if (!activite || !TYPES_PLAGE_ACTIVITE.includes(plage.type)) {
    const Icone = style?.icon;
    const nom = plage.nom.trim() || (style ? t(`reglages.plage_type.${plage.type}`) : plage.type);
    return (
      <div className="flex items-center gap-3 rounded-xl bg-secondary/40 px-4 py-2 text-sm" data-testid="plage-muette">
        <span className="font-bold">{formatHeure(plage.heureDebut)}</span>
        {Icone ? <Icone className="size-4 text-muted-foreground" aria-hidden /> : <Lightbulb className="size-4" aria-hidden />}
        <span>
          {nom}
          {TYPES_PLAGE_ACTIVITE.includes(plage.type) && (
            <span className="italic text-muted-foreground"> {t('aujourdhui.plage.aucune_activite')}</span>
          )}
        </span>
        <span className="ml-auto text-muted-foreground">
          {formatHeure(plage.heureDebut)} — {formatHeure(plage.heureFin)}
        </span>
      </div>
    );
  }

  const Icone = style?.icon ?? Lightbulb;
  const saisonniere = activite.feteId !== undefined && activite.feteId === props.feteActive;
  const avec = activite.enfantsConcernes.flatMap((id) => props.enfantsParId.get(id)?.prenom ?? []);
  const ouvrir = () => props.onOpenDetails();
  const surTouche = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      ouvrir();
    }
  };

  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={t('aujourdhui.plage.aria_details', { titre: activite.titre, heure: formatHeure(plage.heureDebut) })}
      onClick={ouvrir}
      onKeyDown={surTouche}
      data-testid={`plage-${plage.plageHoraireId}`}
      className={cn(
        'flex cursor-pointer gap-4 rounded-2xl border border-l-4 bg-card p-4 shadow-soft transition-shadow hover:shadow-lifted',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
        !saisonniere && (style?.border ?? 'border-l-primary'),
      )}
      style={saisonniere ? { borderLeftColor: 'hsl(var(--saison-lisere, var(--accent)))' } : undefined}
    >
      <div className="w-16 shrink-0 text-center">
        <div className="text-xl font-bold">{formatHeure(plage.heureDebut)}</div>
        <div className="text-xs text-muted-foreground">→ {formatHeure(plage.heureFin)}</div>
      </div>
      <Icone className="mt-1 size-5 shrink-0 text-muted-foreground" aria-hidden />
      <div className="min-w-0 flex-1 space-y-1.5">
        <div className="flex flex-wrap items-center gap-3">
          <h3 className="text-lg font-semibold">{activite.titre}</h3>
          <MaterielChips
            activiteId={activite.activiteId}
            materielRequis={activite.materielRequis}
            materiels={props.materielDispo}
            mapping={props.mappingMateriel}
            size={36}
            max={4}
            onChanged={props.onMaterielChanged}
          />
        </div>
        <div className="flex flex-wrap items-center gap-1.5 text-sm text-muted-foreground">
          {activite.themes.slice(0, 3).map((theme, i) => (
            <ThemeChip key={`${theme}-${i}`} theme={theme} className="bg-secondary" />
          ))}
          <span>· {activite.duree} min</span>
        </div>
        {props.horsAge && <p className="text-sm text-muted-foreground">{props.horsAge}</p>}
        {avec.length > 0 && (
          <p className="text-sm">
            <span className="text-muted-foreground">{t('aujourdhui.detail.avec')}</span> {avec.join(', ')}
          </p>
        )}
        {props.aPart && (
          <p className="rounded-md bg-warning/15 px-2 py-1 text-sm" data-testid="a-part">
            {props.aPart}
          </p>
        )}
        {props.ratingSlot && (
          <div onClick={garder} onKeyDown={garder} className="pt-1">
            {props.ratingSlot}
          </div>
        )}
      </div>
      <div className="no-print flex shrink-0 flex-col items-end gap-2" onClick={garder} onKeyDown={garder}>
        <Button size="sm" variant="ghost" onClick={ouvrir}>
          {t('aujourdhui.plage.details')}
        </Button>
        <Button size="sm" variant="secondary" icon={<Lightbulb className="size-4" aria-hidden />} onClick={props.onAutreIdee}>
          {t('aujourdhui.plage.autre_idee')}
        </Button>
        {props.canUndo && (
          <Button
            size="sm"
            variant="ghost"
            className="animate-fade-in text-warning"
            icon={<Undo2 className="size-4" aria-hidden />}
            onClick={props.onUndo}
          >
            {t('aujourdhui.plage.annuler_changement')}
          </Button>
        )}
      </div>
    </div>
  );
}
