// Settings section "my year": which seasonal themes and special days are celebrated, month by month.
import { CalendarHeart } from 'lucide-react';
import { useState } from 'react';
import { intlLocale, useTranslation } from '../../app/i18n';
import { Accordion, AccordionContent, AccordionItem, AccordionTrigger, Button, SectionTitle } from '../../app/kit';
import { langueSaison } from './resolution';
import { compteurActives, nomDuMois, texteDateRepere, type MoisReperes, type RepereMois } from './monAnnee';
import { useMonAnnee } from './useMonAnnee';

export function MonAnneeSection() {
  const { t, i18n } = useTranslation();
  // The year and the open month are today's when the section is first shown.
  const [aujourdhui] = useState(() => new Date());
  const annee = aujourdhui.getFullYear();
  const { mois, visibles, actives, pret, basculer, toutBasculer } = useMonAnnee(annee, langueSaison(i18n.language));
  const locale = intlLocale(i18n.language);

  return (
    <section className="flex flex-col gap-6" aria-labelledby="mon-annee-titre">
      <header className="flex flex-col gap-2">
        <SectionTitle id="mon-annee-titre" icon={<CalendarHeart aria-hidden="true" className="size-7 text-accent" />}>
          {t('calendrier.mon_annee.titre')}
        </SectionTitle>
        <p className="text-base text-muted-foreground">{t('calendrier.mon_annee.description')}</p>
        <p className="text-sm italic text-muted-foreground">{t('calendrier.mon_annee.propre_appareil')}</p>
      </header>

      <div className="flex flex-wrap items-center gap-3">
        <Button variant="secondary" size="sm" disabled={!pret} onClick={() => toutBasculer(true)}>
          {t('calendrier.mon_annee.tout_activer')}
        </Button>
        <Button variant="ghost" size="sm" disabled={!pret} onClick={() => toutBasculer(false)}>
          {t('calendrier.mon_annee.tout_desactiver')}
        </Button>
        <span data-compteur-actives aria-live="polite" className="ml-auto text-base font-semibold tabular-nums">
          {compteurActives(visibles, actives)}
        </span>
      </div>

      <Accordion type="multiple" defaultValue={[String(aujourdhui.getMonth())]} className="flex flex-col gap-3">
        {mois.map((entree) => (
          <AccordionItem key={entree.mois} value={String(entree.mois)}>
            <AccordionTrigger>
              <span className="flex-1">{nomDuMois(annee, entree.mois, locale)}</span>
              <span className="text-sm font-normal text-muted-foreground tabular-nums">{compteurMois(entree, actives)}</span>
            </AccordionTrigger>
            <AccordionContent>
              <ContenuMois entree={entree} actives={actives} pret={pret} locale={locale} basculer={basculer} />
            </AccordionContent>
          </AccordionItem>
        ))}
      </Accordion>
    </section>
  );
}

function compteurMois(entree: MoisReperes, actives: ReadonlySet<string>): string {
  if (entree.reperes.length === 0) return '—';
  return compteurActives(
    entree.reperes.map((r) => r.id),
    actives,
  );
}

interface ContenuProps {
  entree: MoisReperes;
  actives: ReadonlySet<string>;
  pret: boolean;
  locale: string;
  basculer: (id: string) => void;
}

function ContenuMois({ entree, ...ligne }: ContenuProps) {
  const { t } = useTranslation();
  if (entree.reperes.length === 0) {
    return <p className="text-muted-foreground">{t('calendrier.mon_annee.aucune_ce_mois')}</p>;
  }
  const groupes = [
    { titre: 'calendrier.mon_annee.themes', reperes: entree.reperes.filter((r) => r.nature === 'theme') },
    { titre: 'calendrier.mon_annee.clins_oeil', reperes: entree.reperes.filter((r) => r.nature === 'clin_oeil') },
  ].filter((g) => g.reperes.length > 0);
  return (
    <div className="flex flex-col gap-5">
      {groupes.map((g) => (
        <div key={g.titre} className="flex flex-col gap-2">
          <h3 className="text-sm font-semibold uppercase tracking-wide text-muted-foreground">{t(g.titre)}</h3>
          <ul className="flex flex-col gap-1">
            {g.reperes.map((r) => (
              <LigneRepere key={r.id} repere={r} {...ligne} />
            ))}
          </ul>
        </div>
      ))}
    </div>
  );
}

function LigneRepere({ repere, actives, pret, locale, basculer }: Omit<ContenuProps, 'entree'> & { repere: RepereMois }) {
  const { t } = useTranslation();
  const nom = t(`calendrier.${repere.nature === 'theme' ? 'theme' : 'clin_oeil'}.${repere.id}`);
  return (
    <li>
      <label
        data-repere={repere.id}
        className="flex min-h-12 cursor-pointer flex-wrap items-center gap-x-3 gap-y-1 rounded-xl px-3 py-2 hover:bg-primary/5 has-[:disabled]:cursor-wait"
      >
        <input
          type="checkbox"
          className="size-5 shrink-0 accent-[hsl(var(--accent))]"
          checked={actives.has(repere.id)}
          // Until the choices are read a tick would be overwritten by what was stored.
          disabled={!pret}
          onChange={() => basculer(repere.id)}
        />
        <span className="font-semibold">{nom}</span>
        <span className="text-sm text-muted-foreground">{texteDateRepere(repere, locale)}</span>
        {repere.propreLangue && <Badge>{t('calendrier.mon_annee.propre_langue')}</Badge>}
        {repere.dateRevisable && <Badge>{t('calendrier.mon_annee.date_mobile')}</Badge>}
      </label>
    </li>
  );
}

function Badge({ children }: { children: string }) {
  return <span className="rounded-full bg-secondary px-2.5 py-0.5 text-xs text-secondary-foreground">{children}</span>;
}
