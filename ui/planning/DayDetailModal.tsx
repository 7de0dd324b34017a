import { CalendarOff, Sparkles } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { intlLocale, useTranslation } from '../app/i18n';
import { Button, Modal, ModalFooter, ModalHeader, ModalScrollBody, ModalTitle, cn, toast, useAction } from '../app/kit';
import { ThemeChip, type Activite } from '../catalogue';
import { PLAGE_TYPES, PLAGE_TYPE_STYLES, type PlageType } from '../day';
import type { Materiel } from '../material';
import { MaterielChips } from './MaterielChips';
import type { ActiviteMaterielMapping } from './materielsForActivite';
import { formatHeure, parseIsoDate } from '../app/dates';
import { activiteEnLangue, catalogueParId, plagesEnLangue } from './activitesEnLangue';
import { ActivityPicker } from './ActivityPicker';
import { activiteManuelle, copierPlages } from './editionJour';
import { TYPES_PLAGE_ACTIVITE } from './generateur';
import { PlannedActivitySheet } from './PlannedActivitySheet';
import type { EnfantPlanning, PlagePlanifiee } from './records';
import { texteAPart, texteNonAdaptes } from './adaptation';

export interface DayDetailModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  date: string | null;
  plagesStockees: PlagePlanifiee[] | null;
  catalogue: readonly Activite[];
  materiels: readonly Materiel[];
  mapping: ActiviteMaterielMapping;
  onMaterielChanged?: () => Promise<void> | void;
  onSave?: (date: string, plages: PlagePlanifiee[]) => Promise<void>;
  onPersonalize?: (date: string, plages: PlagePlanifiee[]) => Promise<PlagePlanifiee[]>;
  /** The children expected that day, for the ages and allergies an activity does not suit. */
  enfants?: readonly EnfantPlanning[];
  /** Every active child by id, to name those kept apart from an activity. */
  enfantsParId?: ReadonlyMap<number, EnfantPlanning>;
}

function estTypeConnu(type: string): type is PlageType {
  return (PLAGE_TYPES as readonly string[]).includes(type);
}

function dateEcrite(date: string): string {
  const d = parseIsoDate(date);
  return d ? d.toLocaleDateString(intlLocale(), { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }) : date;
}

export function DayDetailModal(props: DayDetailModalProps) {
  const { open, onOpenChange, date, plagesStockees, catalogue, onSave, onPersonalize } = props;
  const { t } = useTranslation();
  const [copie, setCopie] = useState<PlagePlanifiee[] | null>(null);
  const [choixPour, setChoixPour] = useState<number | null>(null);
  const [ficheDe, setFicheDe] = useState<number | null>(null);
  const [enregistrement, setEnregistrement] = useState(false);
  const activitesParId = useMemo(() => catalogueParId(catalogue), [catalogue]);

  // The copy being edited follows the stored day while she has changed nothing; once she has, a
  // reload of the page's plans (a generation finishing, a sync) no longer throws her changes away.
  const copieDe = useRef<PlagePlanifiee[] | null>(null);
  useEffect(() => {
    const base = copieDe.current;
    copieDe.current = open ? plagesStockees : null;
    setCopie((c) => {
      if (!open || !plagesStockees) return null;
      const modifiee = c !== null && base !== null && JSON.stringify(c) !== JSON.stringify(base);
      return modifiee ? c : copierPlages(plagesStockees);
    });
  }, [open, plagesStockees]);

  const [personnaliser, personnalisation] = useAction(
    { tag: 'DayDetailModal personalize', errorKey: 'planning.detail.personalize_error' },
    async () => {
      const affichees = copie ?? plagesStockees;
      if (!onPersonalize || !date || !affichees) return;
      const rendues = copierPlages(await onPersonalize(date, affichees));
      setCopie(rendues);
      if (rendues.some((p) => p.activite?.consignePersonnalisee)) toast.success(t('planning.detail.personalize_success'));
    },
  );

  if (!date) return null;
  const affichees = copie ?? plagesStockees;
  const jourOff = affichees !== null && affichees.length === 0;
  const editable = catalogue.length > 0 && onSave !== undefined;
  const modifie = copie !== null && plagesStockees !== null && JSON.stringify(copie) !== JSON.stringify(plagesStockees);
  const avecActivites = (affichees ?? []).some((p) => p.activite);

  const remplacer = (index: number, plage: PlagePlanifiee) =>
    setCopie((c) => (c ? c.map((p, i) => (i === index ? plage : p)) : c));

  const enregistrer = async () => {
    if (!copie || !onSave) return;
    setEnregistrement(true);
    try {
      await onSave(date, copie);
      onOpenChange(false);
    } finally {
      setEnregistrement(false);
    }
  };

  const plageChoix = choixPour !== null ? affichees?.[choixPour] : undefined;
  const plageFiche = ficheDe !== null ? affichees?.[ficheDe] : undefined;

  return (
    <>
      <Modal open={open} onOpenChange={onOpenChange} size="lg">
        <ModalHeader>
          <ModalTitle>{dateEcrite(date)}</ModalTitle>
        </ModalHeader>
        <ModalScrollBody className="space-y-2">
          {jourOff && (
            <p className="flex items-center gap-2 text-muted-foreground">
              <CalendarOff aria-hidden className="size-5" />
              {t('planning.detail.day_is_holiday')}
            </p>
          )}
          {affichees === null && <p className="text-muted-foreground">{t('planning.detail.no_planning')}</p>}
          {plagesEnLangue(affichees ?? [], activitesParId).map((plage, index) => (
            <LignePlage
              key={`${plage.plageHoraireId}-${index}`}
              plage={plage}
              editable={editable}
              props={props}
              onOuvrirFiche={() => setFicheDe(index)}
              onChoisir={() => setChoixPour(index)}
              onRetirer={() => remplacer(index, sansActivite(plage))}
            />
          ))}
          {modifie && <p className="text-sm italic text-muted-foreground">{t('planning.detail.unsaved_changes')}</p>}
        </ModalScrollBody>
        <ModalFooter>
          {editable && avecActivites && onPersonalize && (
            <Button variant="secondary" loading={personnalisation} onClick={() => void personnaliser()}>
              <Sparkles aria-hidden className="size-4" />
              {t('planning.detail.personalize_ai')}
            </Button>
          )}
          <Button variant="ghost" onClick={() => onOpenChange(false)}>
            {modifie ? t('planning.cancel') : t('planning.close')}
          </Button>
          {editable && (
            <Button disabled={!modifie} loading={enregistrement} onClick={() => void enregistrer()}>
              {t('planning.save')}
            </Button>
          )}
        </ModalFooter>
      </Modal>
      <ActivityPicker
        open={choixPour !== null}
        onOpenChange={(o) => !o && setChoixPour(null)}
        catalogue={catalogue}
        activiteActuelleId={plageChoix?.activite?.activiteId ?? null}
        enfants={props.enfants}
        onPick={(activite) => {
          if (choixPour === null || !plageChoix) return;
          remplacer(choixPour, { ...plageChoix, activite: activiteManuelle(activite, plageChoix.activite, props.enfants) });
        }}
      />
      <PlannedActivitySheet
        open={ficheDe !== null}
        onOpenChange={(o) => !o && setFicheDe(null)}
        choix={plageFiche?.activite ? activiteEnLangue(plageFiche.activite, activitesParId) : null}
        activiteCatalogue={catalogue.find((a) => a.id === plageFiche?.activite?.activiteId) ?? null}
        materiels={props.materiels}
      />
    </>
  );
}

function sansActivite(plage: PlagePlanifiee): PlagePlanifiee {
  const { activite: _retiree, ...reste } = plage;
  return reste;
}

interface LignePlageProps {
  plage: PlagePlanifiee;
  editable: boolean;
  props: DayDetailModalProps;
  onOuvrirFiche: () => void;
  onChoisir: () => void;
  onRetirer: () => void;
}

function LignePlage({ plage, editable, props, onOuvrirFiche, onChoisir, onRetirer }: LignePlageProps) {
  const { t } = useTranslation();
  const style = estTypeConnu(plage.type) ? PLAGE_TYPE_STYLES[plage.type] : null;
  const Icone = style?.icon;
  const typeActivite = TYPES_PLAGE_ACTIVITE.includes(plage.type);
  const activite = plage.activite;
  const ouvrable = typeActivite && activite !== undefined;
  const heure = formatHeure(plage.heureDebut);
  const fiche = activite && props.catalogue.find((a) => a.id === activite.activiteId);
  // A manual pick names no children: it concerns every child of the day.
  const concernes = (props.enfants ?? []).filter((e) => !activite?.enfantsConcernes.length || activite.enfantsConcernes.includes(e.id));
  const horsAge = fiche ? texteNonAdaptes(fiche, concernes, t) : null;
  const aPart = activite ? texteAPart(activite, props.enfantsParId ?? new Map((props.enfants ?? []).map((e) => [e.id, e])), t) : null;
  const ouvrir = ouvrable
    ? {
        role: 'button',
        tabIndex: 0,
        'aria-label': t('aujourdhui.plage.aria_details', { titre: activite.titre, heure }),
        onClick: onOuvrirFiche,
        onKeyDown: (e: React.KeyboardEvent) => {
          if (e.target !== e.currentTarget) return;
          if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            onOuvrirFiche();
          }
        },
      }
    : {};
  const sansActiviteTexte = typeActivite
    ? t('planning.detail.no_activity')
    : plage.nom.trim() || (estTypeConnu(plage.type) ? t(`reglages.plage_type.${plage.type}`) : plage.type);
  const arret = (fn: () => void) => (e: React.MouseEvent) => {
    e.stopPropagation();
    fn();
  };

  return (
    <div
      data-testid="plage-jour"
      {...ouvrir}
      className={cn(
        'flex gap-3 rounded-xl p-3',
        ouvrable ? cn('cursor-pointer border-l-4 bg-card shadow-soft', style?.border) : 'bg-muted/50 text-muted-foreground',
      )}
    >
      <div className="flex w-16 shrink-0 flex-col items-start gap-1 text-sm font-semibold">
        <span>{heure}</span>
        {Icone && <Icone aria-hidden className="size-4" />}
      </div>
      <div className="min-w-0 flex-1 space-y-1">
        {activite ? (
          <>
            <p className="font-medium">{activite.titre}</p>
            {horsAge && <p className="text-sm text-muted-foreground">{horsAge}</p>}
            {aPart && (
              <p className="rounded-md bg-warning/15 px-2 py-1 text-sm" data-testid="a-part">
                {aPart}
              </p>
            )}
            <MaterielChips
              activiteId={activite.activiteId}
              materielRequis={activite.materielRequis}
              materiels={props.materiels}
              mapping={props.mapping}
              size={32}
              max={4}
              onChanged={props.onMaterielChanged}
            />
            <div className="flex flex-wrap gap-1">
              {activite.themes.slice(0, 3).map((theme, i) => (
                <ThemeChip key={`${theme}-${i}`} theme={theme} />
              ))}
            </div>
            {activite.consignePersonnalisee && (
              <p className="flex gap-1 text-sm">
                <Sparkles aria-hidden className="mt-0.5 size-4 shrink-0 text-accent" />
                <span>{activite.consignePersonnalisee}</span>
              </p>
            )}
          </>
        ) : (
          <p>{sansActiviteTexte}</p>
        )}
        {editable && typeActivite && (
          <div className="flex gap-2 pt-1">
            <Button size="sm" variant="secondary" onClick={arret(onChoisir)}>
              {activite ? t('planning.detail.change_activity') : t('planning.detail.add_activity')}
            </Button>
            {activite && (
              <Button size="sm" variant="ghost" onClick={arret(onRetirer)}>
                {t('planning.detail.remove_activity')}
              </Button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
