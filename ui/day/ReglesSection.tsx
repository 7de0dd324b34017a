// Settings section "règles de planning": the rules edited as a copy and saved on demand. Leaving
// the section drops unsaved changes without a question.
import { useState, type ReactNode } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Card, CardHeader, CardTitle, SelectField, SelectItem, toast, useAction, useLoad } from '../app/kit';
import { CaseACocher } from './CaseACocher';
import { ChampNombreBorne } from './ChampNombreBorne';
import { REGLES_PAR_DEFAUT, VARIETES, loadReglesPlanning, saveReglesPlanning, type ReglesPlanning } from './reglesPlanning';

type Update = <K extends keyof ReglesPlanning>(field: K, value: ReglesPlanning[K]) => void;

const NOMBRES = [
  { field: 'activites_min', key: 'activites_min', min: 1, max: 5 },
  { field: 'activites_max', key: 'activites_max', min: 1, max: 5 },
  { field: 'delai_theme_jours', key: 'delai_theme', min: 1, max: 7 },
  { field: 'delai_materiel_jours', key: 'delai_materiel', min: 1, max: 14 },
] as const;

type ChampNombre = (typeof NOMBRES)[number]['field'];

function differ(a: ReglesPlanning, b: ReglesPlanning): boolean {
  return (Object.keys(a) as (keyof ReglesPlanning)[]).some((field) => a[field] !== b[field]);
}

export function ReglesSection() {
  const { t } = useTranslation();
  const { value: saved = null, setValue: setSaved } = useLoad(loadReglesPlanning, [], { tag: 'ReglesSection load', errorKey: 'reglages.regles.load_error' });
  // The form's values once she has changed one; until then the form shows what is stored.
  const [changed, setEdited] = useState<ReglesPlanning | null>(null);
  const edited = changed ?? saved;

  const [store, busy] = useAction(
    { tag: 'ReglesSection save', errorKey: 'reglages.regles.save.error', successKey: 'reglages.regles.save.success' },
    async (regles: ReglesPlanning) => {
      await saveReglesPlanning(regles);
      setSaved(regles);
    },
  );

  if (edited === null) return <p className="text-base text-muted-foreground">{t('reglages.regles.loading')}</p>;

  const dirty = saved !== null && differ(saved, edited);
  const update: Update = (field, value) => setEdited((current) => {
    const base = current ?? saved;
    return base ? { ...base, [field]: value } : base;
  });

  async function save() {
    if (edited === null) return;
    if (edited.activites_min > edited.activites_max) {
      toast.error(t('reglages.regles.save.min_max_error'));
      return;
    }
    await store(edited);
  }

  function loadDefaults() {
    setEdited({ ...REGLES_PAR_DEFAUT });
    toast.info(t('reglages.regles.reset_defaults_toast'));
  }

  const nombre = (field: ChampNombre) => {
    const { key, min, max } = NOMBRES.find((n) => n.field === field)!;
    return (
      <ChampNombreBorne
        label={t(`reglages.regles.${key}_label`)}
        hint={t(`reglages.regles.${key}_hint`)}
        value={edited[field]}
        min={min}
        max={max}
        onChange={(value) => update(field, value)}
      />
    );
  };
  const caseACocher = (field: keyof ReglesPlanning, key: string, withHint = true) => (
    <CaseACocher
      label={t(`reglages.regles.${key}_label`)}
      hint={withHint ? t(`reglages.regles.${key}_hint`) : undefined}
      value={edited[field] as boolean}
      onChange={(value) => update(field, value)}
    />
  );

  return (
    <div className="flex flex-col gap-6">
      <Bloc title={t('reglages.regles.block_journees')}>
        {nombre('activites_min')}
        {nombre('activites_max')}
      </Bloc>
      <Bloc title={t('reglages.regles.block_variete')}>
        {nombre('delai_theme_jours')}
        {nombre('delai_materiel_jours')}
        <SelectField
          label={t('reglages.regles.variete_label')}
          hint={t('reglages.regles.variete_hint')}
          value={edited.variete_par_jour}
          onValueChange={(value) => update('variete_par_jour', value as ReglesPlanning['variete_par_jour'])}
        >
          {VARIETES.map((variete) => (
            <SelectItem key={variete} value={variete}>
              {t(`reglages.regles.variete.${variete}`)}
            </SelectItem>
          ))}
        </SelectField>
        {caseACocher('equilibre_sur_periode', 'equilibre')}
        {caseACocher('exclure_categories_recentes', 'exclure_recentes')}
      </Bloc>
      <Bloc title={t('reglages.regles.block_meteo')}>
        {caseACocher('adaptation_meteo', 'adaptation_meteo')}
        {caseACocher('inclure_weekend', 'inclure_weekend')}
        {caseACocher('interieur_si_pluie', 'interieur_si_pluie', false)}
        {caseACocher('exterieur_si_beau', 'exterieur_si_beau', false)}
      </Bloc>
      <div className="sticky bottom-0 z-20 -mx-2 flex flex-wrap items-center justify-end gap-3 rounded-2xl border bg-card px-6 py-4 shadow-lifted">
        <p role="status" aria-live="polite" className="mr-auto text-base font-semibold text-accent">
          {dirty ? t('reglages.regles.unsaved_changes') : ''}
        </p>
        <Button type="button" variant="ghost" disabled={busy} onClick={loadDefaults}>
          {t('reglages.regles.reset_defaults_btn')}
        </Button>
        <Button type="button" disabled={!dirty} loading={busy} onClick={() => void save()}>
          {t('reglages.common.save')}
        </Button>
      </div>
    </div>
  );
}

function Bloc({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
      </CardHeader>
      <div className="flex flex-col gap-5">{children}</div>
    </Card>
  );
}
