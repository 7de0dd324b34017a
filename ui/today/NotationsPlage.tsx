// The rating row of a slot card: one pastille per child with its value picker, and one note
// editor per child under them.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { cn, useSaveOnLeave } from '../app/kit';
import { NOTE_MAX, type Rating, type RatingValue } from '../ratings';

interface ValeurNotation {
  value: RatingValue;
  symbole: string;
  cle: string;
  choix: string;
  pastille: string;
  aria: string;
}

export const VALEURS_NOTATION: readonly ValeurNotation[] = [
  {
    value: 'LOVED',
    symbole: '♥',
    cle: 'rating.value.loved',
    choix: 'bg-emerald-100 outline-emerald-400',
    pastille: 'bg-emerald-100 border-emerald-300 text-emerald-900',
    aria: 'rating.pastille.rate-loved',
  },
  {
    value: 'OK',
    symbole: '☺',
    cle: 'rating.value.ok',
    choix: 'bg-secondary outline-foreground/30',
    pastille: 'bg-secondary border-border text-foreground',
    aria: 'rating.pastille.rate-ok',
  },
  {
    value: 'PASSED',
    symbole: '➖',
    cle: 'rating.value.passed',
    choix: 'bg-slate-200 outline-slate-400',
    pastille: 'bg-slate-200 border-slate-300 text-slate-600',
    aria: 'rating.pastille.rate-passed',
  },
];

const SEUIL_AVERTISSEMENT = 150;
const DELAI_COMMIT_MS = 500;

export interface EnfantNotation {
  id: number;
  prenom: string;
  joursPresence: readonly string[];
}

export interface NotationsPlageProps {
  enfants: readonly EnfantNotation[];
  jourSemaineFr: string;
  ratingsByEnfantId: ReadonlyMap<number, Rating>;
  onRatingChange: (change: { enfantId: number; value: RatingValue | null }) => void;
  onNoteChange: (change: { enfantId: number; note: string | null }) => Promise<void> | void;
}

export function NotationsPlage({ enfants, jourSemaineFr, ratingsByEnfantId, onRatingChange, onNoteChange }: NotationsPlageProps) {
  const { t } = useTranslation();
  const [ouvert, setOuvert] = useState<number | null>(null);
  if (enfants.length === 0) return null;
  const plusieurs = enfants.length > 1;
  return (
    <div className="space-y-2">
      <div className="flex flex-wrap gap-2">
        {enfants.map((enfant) => (
          <div key={enfant.id} className="relative">
            <PastilleNotation
              enfant={enfant}
              absent={!enfant.joursPresence.includes(jourSemaineFr)}
              value={ratingsByEnfantId.get(enfant.id)?.value ?? null}
              ouvert={ouvert === enfant.id}
              onToggle={() => setOuvert((o) => (o === enfant.id ? null : enfant.id))}
            />
            {ouvert === enfant.id && (
              <ChoixNotation
                value={ratingsByEnfantId.get(enfant.id)?.value ?? null}
                onChoose={(value) => {
                  setOuvert(null);
                  onRatingChange({ enfantId: enfant.id, value });
                }}
                onClose={() => setOuvert(null)}
              />
            )}
          </div>
        ))}
      </div>
      {enfants.map((enfant) => (
        <EditeurMot
          key={enfant.id}
          note={ratingsByEnfantId.get(enfant.id)?.note ?? null}
          onCommit={(note) => onNoteChange({ enfantId: enfant.id, note })}
          addLabel={
            plusieurs ? t('aujourdhui.rating.ajouter_mot_pour', { prenom: enfant.prenom }) : t('aujourdhui.rating.ajouter_mot')
          }
          prenom={plusieurs ? enfant.prenom : undefined}
        />
      ))}
    </div>
  );
}

interface PastilleProps {
  enfant: EnfantNotation;
  absent: boolean;
  value: RatingValue | null;
  ouvert: boolean;
  onToggle: () => void;
}

export function PastilleNotation({ enfant, absent, value, ouvert, onToggle }: PastilleProps) {
  const { t } = useTranslation();
  const style = VALEURS_NOTATION.find((v) => v.value === value);
  const label = absent
    ? t('rating.pastille.absent', { prenom: enfant.prenom })
    : t(style?.aria ?? 'rating.pastille.rate-none', { prenom: enfant.prenom });
  return (
    <button
      type="button"
      disabled={absent}
      title={absent ? label : undefined}
      aria-label={label}
      aria-pressed={ouvert}
      aria-haspopup="dialog"
      data-enfant-id={enfant.id}
      data-value={value ?? 'none'}
      onClick={onToggle}
      className={cn(
        'flex size-8 items-center justify-center rounded-full border-2 text-sm font-bold',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
        absent
          ? 'cursor-not-allowed border-border/30 bg-muted/30 text-muted-foreground/40'
          : (style?.pastille ?? VALEURS_NOTATION[1].pastille),
        ouvert && 'ring-2 ring-primary',
      )}
    >
      {enfant.prenom.charAt(0).toUpperCase()}
    </button>
  );
}

interface ChoixProps {
  value: RatingValue | null;
  onChoose: (value: RatingValue | null) => void;
  onClose: () => void;
}

export function ChoixNotation({ value, onChoose, onClose }: ChoixProps) {
  const { t } = useTranslation();
  const boite = useRef<HTMLDivElement>(null);
  const premier = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    premier.current?.focus();
    const surTouche = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    const surPression = (e: MouseEvent) => {
      if (boite.current && !boite.current.contains(e.target as Node)) onClose();
    };
    // Capture phase: the slot card keeps its rating area's events from bubbling past it.
    document.addEventListener('keydown', surTouche, true);
    // One turn later, so that the press that opened the picker does not close it.
    const attente = setTimeout(() => document.addEventListener('mousedown', surPression, true), 0);
    return () => {
      clearTimeout(attente);
      document.removeEventListener('keydown', surTouche, true);
      document.removeEventListener('mousedown', surPression, true);
    };
  }, [onClose]);

  return (
    <div
      ref={boite}
      role="dialog"
      aria-label={t('rating.picker.choose')}
      onClick={(e) => e.stopPropagation()}
      className="absolute bottom-full left-1/2 z-20 mb-2 flex -translate-x-1/2 items-center gap-1.5 rounded-xl border bg-popover p-2 shadow-lifted"
    >
      {VALEURS_NOTATION.map((v, i) => (
        <button
          key={v.value}
          ref={i === 0 ? premier : undefined}
          type="button"
          aria-label={t(v.cle)}
          title={t(v.cle)}
          aria-pressed={value === v.value}
          onClick={() => onChoose(v.value)}
          className={cn(
            'flex size-11 items-center justify-center rounded-full text-lg',
            v.choix,
            value === v.value ? 'outline outline-2' : 'outline-none',
          )}
        >
          {v.symbole}
        </button>
      ))}
      {value !== null && (
        <button
          type="button"
          onClick={() => onChoose(null)}
          className="whitespace-nowrap rounded-md px-2 py-1 text-xs text-muted-foreground hover:bg-secondary"
        >
          ↻ {t('rating.clear')}
        </button>
      )}
    </div>
  );
}

interface EditeurMotProps {
  note: string | null;
  onCommit: (note: string | null) => Promise<void> | void;
  addLabel?: string;
  prenom?: string;
}

/**
 * A child's word on the activity. What the user is typing always wins: while the field has the
 * focus or a commit is on its way, a reload (its own commit's, another child's change) leaves the
 * field alone; the stored word is taken only once neither holds.
 */
export function EditeurMot({ note, onCommit, addLabel, prenom }: EditeurMotProps) {
  const { t } = useTranslation();
  const [texte, setTexte] = useState(note ?? '');
  const [ouvert, setOuvert] = useState(Boolean(note));
  const champ = useRef<HTMLTextAreaElement>(null);
  const aLeFocus = useRef(false);
  const minuterie = useRef<ReturnType<typeof setTimeout> | null>(null);
  const enVol = useRef(0);
  const dernier = useRef(texte);
  dernier.current = texte;

  useEffect(() => {
    if (aLeFocus.current || minuterie.current !== null || enVol.current > 0) return;
    setTexte(note ?? '');
    setOuvert(Boolean(note));
  }, [note]);

  // A word still waiting for its pause is saved when the card goes, the page is hidden or the
  // window closes.
  const sauverCeQuiAttend = async () => {
    if (minuterie.current === null) return;
    clearTimeout(minuterie.current);
    minuterie.current = null;
    await commit(dernier.current);
  };
  const sauverAuDepart = useRef(sauverCeQuiAttend);
  sauverAuDepart.current = sauverCeQuiAttend;
  useSaveOnLeave(() => sauverAuDepart.current());
  useEffect(
    () => () => {
      void sauverAuDepart.current();
    },
    [],
  );

  useEffect(() => {
    const el = champ.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${el.scrollHeight}px`;
  }, [texte, ouvert]);

  const commit = async (valeur: string) => {
    const nette = valeur.trim();
    enVol.current += 1;
    try {
      await onCommit(nette === '' ? null : nette);
    } finally {
      enVol.current -= 1;
    }
  };

  const arreterMinuterie = () => {
    if (minuterie.current !== null) clearTimeout(minuterie.current);
    minuterie.current = null;
  };

  if (!ouvert) {
    return (
      <button
        type="button"
        onClick={() => setOuvert(true)}
        className="block text-xs text-muted-foreground underline underline-offset-2 hover:text-foreground"
      >
        {addLabel ?? t('rating.add-note')}
      </button>
    );
  }
  const warning = texte.length >= SEUIL_AVERTISSEMENT;
  return (
    <div className="space-y-1">
      {prenom && <p className="text-xs font-semibold text-muted-foreground">{t('rating.note.label_pour', { prenom })}</p>}
      <textarea
        ref={champ}
        autoFocus
        rows={2}
        maxLength={NOTE_MAX}
        value={texte}
        placeholder={t('rating.note.placeholder')}
        aria-label={prenom ? t('rating.note.aria-label-pour', { prenom }) : t('rating.note.aria-label')}
        onFocus={() => {
          aLeFocus.current = true;
        }}
        onChange={(e) => {
          const valeur = e.target.value.slice(0, NOTE_MAX);
          setTexte(valeur);
          arreterMinuterie();
          minuterie.current = setTimeout(() => {
            minuterie.current = null;
            void commit(dernier.current);
          }, DELAI_COMMIT_MS);
        }}
        onBlur={() => {
          aLeFocus.current = false;
          arreterMinuterie();
          if (texte.trim() === '') setOuvert(false);
          void commit(texte);
        }}
        className="w-full resize-none overflow-hidden rounded-lg border border-input bg-card px-3 py-2 text-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
      />
      <p aria-live="polite" className={cn('text-right text-xs', warning ? 'text-warning' : 'text-muted-foreground')}>
        {texte.length} / {NOTE_MAX}
      </p>
    </div>
  );
}
