import { Plus, RotateCcw, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState, type KeyboardEvent } from 'react';
import { useNavigate } from 'react-router';
import { intlLocale, useTranslation } from '../app/i18n';
import {
  Accordion,
  AccordionContent,
  AccordionItem,
  AccordionTrigger,
  Button,
  Card,
  ConfirmDialog,
  useAction,
  useWindowedList,
} from '../app/kit';
import { formatAge, parseIsoDate } from '../app/dates';
import { ChildAvatar } from './ChildAvatar';
import type { Enfant } from './enfant';
import { EnfantFormModal } from './EnfantFormModal';
import { deleteEnfant, listEnfants, listEnfantsArchives, unarchiveEnfant } from './enfantsRepo';
import { PresenceDots } from './PresenceDisplay';
import { presenceDesJoursTravailles, type Presence } from './presence';
import { loadJoursTravail } from '../profile';

/** An archive time as day, month name and year in the interface language; as stored when unreadable. */
export function formatArchiveDate(stamp: string, locale: string): string {
  // A plain "YYYY-MM-DD" is a local day; a timestamp is shown on the local calendar.
  const date = parseIsoDate(stamp) ?? new Date(stamp);
  if (Number.isNaN(date.getTime())) return stamp;
  return date.toLocaleDateString(locale, { day: 'numeric', month: 'long', year: 'numeric' });
}

/** An action on one child of the list; its success text names the child. */
function useChildAction(tag: string, errorKey: string, successKey: string, act: (id: number) => Promise<void>) {
  return useAction(
    {
      tag: `EnfantsListPage ${tag}`,
      errorKey,
      successKey,
      successValues: (enfant: Enfant) => ({ prenom: enfant.prenom }),
    },
    async (enfant: Enfant) => {
      await act(enfant.id);
      return enfant;
    },
  );
}

/** The children in care as cards, and the archived ones below. */
export function EnfantsListPage() {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const [actifs, setActifs] = useState<Enfant[]>([]);
  const [archives, setArchives] = useState<Enfant[]>([]);
  const [loading, setLoading] = useState(true);
  const [formOpen, setFormOpen] = useState(false);
  const [presenceParDefaut, setPresenceParDefaut] = useState<Presence | undefined>(undefined);
  const [reactivation, setReactivation] = useState<Enfant | null>(null);
  const [suppression, setSuppression] = useState<Enfant | null>(null);

  const [runLoad] = useAction({ tag: 'EnfantsListPage load', errorKey: 'enfants.liste.chargement_erreur' }, async () => {
    const [a, b] = await Promise.all([listEnfants(), listEnfantsArchives()]);
    setActifs(a);
    setArchives(b);
  });
  const [runReactivate, reactivating] = useChildAction(
    'reactivate',
    'enfants.liste.reactivation_erreur',
    'enfants.liste.reactivation_succes',
    unarchiveEnfant,
  );
  const [runRemove, removing] = useChildAction(
    'delete',
    'enfants.liste.suppression_erreur',
    'enfants.liste.suppression_succes',
    deleteEnfant,
  );

  // A new child is expected on her working days until the form says otherwise; unread, the form
  // keeps its own Monday-to-Friday.
  async function ouvrirFormulaire() {
    try {
      const presence = presenceDesJoursTravailles(await loadJoursTravail());
      setPresenceParDefaut(presence.jours.length > 0 ? presence : undefined);
    } catch (erreur) {
      console.warn('[EnfantsListPage] working days not read:', erreur);
    }
    setFormOpen(true);
  }

  const load = useCallback(async () => {
    await runLoad();
    setLoading(false);
  }, [runLoad]);

  useEffect(() => {
    void load();
  }, [load]);

  async function reactivate() {
    if (!reactivation) return;
    if ((await runReactivate(reactivation)).ok) await load();
    setReactivation(null);
  }

  async function remove() {
    if (!suppression) return;
    if ((await runRemove(suppression)).ok) await load();
    setSuppression(null);
  }

  const subtitle = loading
    ? t('enfants.detail.chargement')
    : actifs.length === 0
      ? t('enfants.liste.aucun_enfant')
      : t('enfants.liste.n_enfants', { n: actifs.length });
  const locale = intlLocale(i18n.language);

  return (
    <div className="mx-auto flex max-w-6xl flex-col gap-8">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div className="flex flex-col gap-1">
          <h1 className="text-3xl font-bold tracking-tight text-primary">{t('enfants.liste.titre')}</h1>
          <p className="text-muted-foreground">{subtitle}</p>
        </div>
        <Button icon={<Plus aria-hidden="true" className="size-5" />} onClick={() => void ouvrirFormulaire()}>
          {t('enfants.liste.ajouter_enfant')}
        </Button>
      </header>

      {!loading && actifs.length === 0 ? (
        <p className="rounded-2xl border-2 border-dashed p-10 text-center text-muted-foreground">
          {t('enfants.liste.vide_description')}
        </p>
      ) : (
        <EnfantsGrid enfants={actifs} onOpen={(enfant) => navigate(`/enfants/${enfant.id}`)} />
      )}

      {archives.length > 0 && (
        <Accordion type="single" collapsible>
          <AccordionItem value="archives">
            <AccordionTrigger>{t('enfants.archives.titre', { n: archives.length })}</AccordionTrigger>
            <AccordionContent>
              <ul className="flex flex-col divide-y">
                {archives.map((enfant) => (
                  <li key={enfant.id} className="flex flex-wrap items-center gap-4 py-3">
                    <ChildAvatar
                      photoPath={enfant.photo_path}
                      dateNaissance={enfant.date_naissance}
                      prenom={enfant.prenom}
                      size={48}
                    />
                    <div className="flex min-w-0 flex-1 flex-col">
                      <span className="font-semibold">{enfant.prenom}</span>
                      <span className="text-sm text-muted-foreground">
                        {formatAge(enfant.date_naissance)}
                        {enfant.date_archivage &&
                          t('enfants.archives.depart', { date: formatArchiveDate(enfant.date_archivage, locale) })}
                      </span>
                    </div>
                    <Button
                      size="sm"
                      variant="secondary"
                      icon={<RotateCcw aria-hidden="true" className="size-4" />}
                      onClick={() => setReactivation(enfant)}
                    >
                      {t('enfants.archives.reactiver')}
                    </Button>
                    <Button
                      size="sm"
                      variant="secondary"
                      className="border-destructive text-destructive hover:bg-destructive/5"
                      icon={<Trash2 aria-hidden="true" className="size-4" />}
                      onClick={() => setSuppression(enfant)}
                    >
                      {t('enfants.archives.supprimer')}
                    </Button>
                  </li>
                ))}
              </ul>
            </AccordionContent>
          </AccordionItem>
        </Accordion>
      )}

      <EnfantFormModal open={formOpen} onOpenChange={setFormOpen} enfant={null} onSaved={load} presenceParDefaut={presenceParDefaut} />

      <ConfirmDialog
        open={reactivation !== null}
        onOpenChange={(open) => !open && !reactivating && setReactivation(null)}
        title={t('enfants.liste.reactivation_titre', { prenom: reactivation?.prenom ?? '' })}
        description={t('enfants.liste.reactivation_description')}
        confirmLabel={t('enfants.liste.reactivation_confirmer')}
        cancelLabel={t('enfants.commun.annuler')}
        loading={reactivating}
        onConfirm={() => void reactivate()}
      />
      <ConfirmDialog
        open={suppression !== null}
        onOpenChange={(open) => !open && !removing && setSuppression(null)}
        tone="danger"
        title={t('enfants.liste.suppression_titre', { prenom: suppression?.prenom ?? '' })}
        description={t('enfants.liste.suppression_description')}
        confirmLabel={t('enfants.liste.suppression_confirmer')}
        cancelLabel={t('enfants.commun.annuler')}
        loading={removing}
        onConfirm={() => void remove()}
      />
    </div>
  );
}

/** The children's cards in rows of one to three; only the rows near the screen are drawn. */
function EnfantsGrid({ enfants, onOpen }: { enfants: Enfant[]; onOpen: (enfant: Enfant) => void }) {
  const grid = useWindowedList<HTMLUListElement>({ count: enfants.length });
  return (
    <ul ref={grid.ref} style={grid.style} className="grid grid-cols-1 gap-5 sm:grid-cols-2 lg:grid-cols-3">
      {enfants.slice(grid.start, grid.end).map((enfant, i) => (
        <li key={enfant.id} {...grid.itemProps(grid.start + i)}>
          <EnfantCard enfant={enfant} onOpen={() => onOpen(enfant)} />
        </li>
      ))}
    </ul>
  );
}

function EnfantCard({ enfant, onOpen }: { enfant: Enfant; onOpen: () => void }) {
  const { t } = useTranslation();
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen();
    }
  };
  return (
    <Card
      variant="interactive"
      role="button"
      tabIndex={0}
      aria-label={t('enfants.card.voir_fiche_aria', { prenom: enfant.prenom })}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      className="flex flex-col items-center gap-3 text-center focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
    >
      <ChildAvatar photoPath={enfant.photo_path} dateNaissance={enfant.date_naissance} prenom={enfant.prenom} size={96} />
      <span className="text-xl font-bold">{enfant.prenom}</span>
      <span className="text-sm text-muted-foreground">{formatAge(enfant.date_naissance)}</span>
      <PresenceDots jours={enfant.jours_presence} demiJournees={enfant.demi_journees} />
      <Button
        size="sm"
        variant="secondary"
        onClick={(event) => {
          event.stopPropagation();
          onOpen();
        }}
      >
        {t('enfants.card.voir_fiche')}
      </Button>
    </Card>
  );
}
