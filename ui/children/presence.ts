// Presence, as the editor changes it and as a sentence says it. Weekdays always go from lundi
// to dimanche.
import {
  JOURNEE_ENTIERE,
  JOURS_LUNDI_DIMANCHE,
  presenceDemiJournee,
  type DemiJournee,
  type DemiJournees,
  type JourSemaine,
} from './enfant';

export interface Presence {
  jours: string[];
  demiJournees: DemiJournees;
}

type Translate = (key: string, options?: Record<string, unknown>) => string;

const ABSENT: DemiJournee = { matin: false, aprem: false };

/**
 * The two toggles of a day in the editor. Unlike `presenceDemiJournee`, a stored entry with both
 * halves off shows as such: the user sees exactly what is stored.
 */
export function etatDuJour({ jours, demiJournees }: Presence, jour: JourSemaine): DemiJournee {
  if (!jours.includes(jour)) return ABSENT;
  return demiJournees[jour] ?? JOURNEE_ENTIERE;
}

function inWeekdayOrder(jours: string[]): string[] {
  const rank = (jour: string) => {
    const i = (JOURS_LUNDI_DIMANCHE as readonly string[]).indexOf(jour);
    return i === -1 ? JOURS_LUNDI_DIMANCHE.length : i;
  };
  return [...jours].sort((a, b) => rank(a) - rank(b));
}

/** Flips one half of a day; a day with neither half left leaves the list and the map. */
export function basculerDemiJournee(presence: Presence, jour: JourSemaine, moitie: keyof DemiJournee): Presence {
  const etat = etatDuJour(presence, jour);
  const suivant: DemiJournee = { ...etat, [moitie]: !etat[moitie] };
  const demiJournees: DemiJournees = { ...presence.demiJournees };
  let jours = presence.jours.filter((j) => j !== jour);
  if (suivant.matin || suivant.aprem) {
    jours.push(jour);
    demiJournees[jour] = suivant;
  } else {
    delete demiJournees[jour];
  }
  jours = inWeekdayOrder(jours);
  return { jours, demiJournees };
}

/**
 * A new child's presence before anything is ticked: the halves of the days she works. A child is
 * seldom expected on a day she is not there.
 */
export function presenceDesJoursTravailles(joursTravail: DemiJournees): Presence {
  const jours = JOURS_LUNDI_DIMANCHE.filter((jour) => joursTravail[jour]?.matin || joursTravail[jour]?.aprem);
  // A whole day needs no entry; a half day she works is the child's half day.
  const demiJournees: DemiJournees = {};
  for (const jour of jours) {
    const moities = joursTravail[jour] as DemiJournee;
    if (!(moities.matin && moities.aprem)) demiJournees[jour] = { ...moities };
  }
  return { jours: [...jours], demiJournees };
}

/** The one-sentence summary of a child's presence, in the interface language. */
export function phrasePresence({ jours, demiJournees }: Presence, t: Translate): string {
  const presents = JOURS_LUNDI_DIMANCHE.filter((jour) => jours.includes(jour));
  if (presents.length === 0) return t('enfants.presence.aucun_jour');
  const enfant = { jours_presence: jours, demi_journees: demiJournees };
  const nom = (jour: JourSemaine) => t(`common.day.${jour}`);
  const label = (jour: JourSemaine) => {
    const demi = presenceDemiJournee(enfant, jour)!;
    if (demi.matin && demi.aprem) return nom(jour);
    return t(demi.matin ? 'enfants.presence.jour_matin' : 'enfants.presence.jour_aprem', { jour: nom(jour) });
  };
  const entiers = presents.every((jour) => {
    const demi = presenceDemiJournee(enfant, jour)!;
    return demi.matin && demi.aprem;
  });
  if (entiers) {
    const weekend = presents.includes('samedi') || presents.includes('dimanche');
    if (presents.length === 5 && !weekend) return t('enfants.presence.lundi_vendredi');
    const first = JOURS_LUNDI_DIMANCHE.indexOf(presents[0]);
    const last = JOURS_LUNDI_DIMANCHE.indexOf(presents[presents.length - 1]);
    if (presents.length >= 2 && last - first === presents.length - 1) {
      return t('enfants.presence.du_au', { first: nom(presents[0]), last: nom(presents[presents.length - 1]) });
    }
  }
  if (presents.length === 1) return t('enfants.presence.le_jour', { jour: label(presents[0]) });
  const labels = presents.map(label);
  return t('enfants.presence.jours_liste', { jours: labels.slice(0, -1).join(', '), dernier: labels[labels.length - 1] });
}

/** The eight colour pairs (background, text) of an avatar without photo. */
export const COULEURS_AVATAR: ReadonlyArray<{ nom: string; fond: string; texte: string }> = [
  { nom: 'rose', fond: '#FFE4E6', texte: '#BE123C' },
  { nom: 'amber', fond: '#FEF3C7', texte: '#B45309' },
  { nom: 'emerald', fond: '#D1FAE5', texte: '#047857' },
  { nom: 'sky', fond: '#E0F2FE', texte: '#0369A1' },
  { nom: 'violet', fond: '#EDE9FE', texte: '#6D28D9' },
  { nom: 'teal', fond: '#CCFBF1', texte: '#0F766E' },
  { nom: 'orange', fond: '#FFEDD5', texte: '#C2410C' },
  { nom: 'fuchsia', fond: '#FAE8FF', texte: '#A21CAF' },
];

/** A stable number per first name (trimmed, lower case), so a child keeps its colour. */
export function hashPrenom(prenom: string): number {
  const text = prenom.trim().toLowerCase();
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (h * 31 + text.charCodeAt(i)) % 0x1_0000_0000;
  return h;
}

export function couleurAvatar(prenom: string) {
  return COULEURS_AVATAR[hashPrenom(prenom) % COULEURS_AVATAR.length];
}
