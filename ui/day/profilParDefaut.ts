// The default day: the template of eight slots built from the childminder's arrival and
// last-departure hours, and its creation the first time a day structure is needed. Its names are
// written in the interface language of that moment; once stored they are the childminder's own
// texts, renamed at will and never translated again.
import { translate } from '../app/i18n';
import { getDb, withTransaction } from '../db';
import { estHeureComplete } from './heures';
import { estProtegeeParDefaut, type PlageType } from './plageTypes';
import { createPlageWith, createProfilWith, listProfilsWith, type Executor } from './profilsJournee';

const NOMS = 'reglages.horaires.par_defaut.';

/** The default profile's name in the interface language ("semaine standard" in French). */
function nomProfilParDefaut(): string {
  return translate(`${NOMS}profil`);
}

const ACCUEIL_PAR_DEFAUT = '07:30';
const DEPART_PAR_DEFAUT = '18:30';

export interface HeuresProfilAm {
  accueil: string;
  depart: string;
}

export interface PlageModele {
  nom: string;
  type: PlageType;
  heure_debut: string;
  heure_fin: string;
}

/** The eight slots of the default day; only the first start and the last end follow the given hours. */
export function PLAGES_PAR_DEFAUT(accueil: string, depart: string): PlageModele[] {
  const nom = (cle: string) => translate(`${NOMS}plage.${cle}`);
  return [
    { nom: nom('accueil'), type: 'accueil', heure_debut: accueil, heure_fin: '09:00' },
    { nom: nom('activite_matin'), type: 'activite_dirigee', heure_debut: '09:30', heure_fin: '10:30' },
    { nom: nom('sortie'), type: 'activite_exterieure', heure_debut: '10:30', heure_fin: '11:30' },
    { nom: nom('repas'), type: 'repas', heure_debut: '11:45', heure_fin: '12:30' },
    { nom: nom('sieste'), type: 'sieste', heure_debut: '12:45', heure_fin: '14:45' },
    { nom: nom('gouter'), type: 'repas', heure_debut: '15:30', heure_fin: '15:50' },
    { nom: nom('activite_apres_midi'), type: 'activite_dirigee', heure_debut: '16:00', heure_fin: '16:30' },
    { nom: nom('depart'), type: 'depart', heure_debut: '16:30', heure_fin: depart },
  ];
}

/**
 * The arrival and last-departure hours of the profile. A missing row, or an hour that is not a
 * complete "HH:MM" (NULL, blank, "9h"), gives the usual hour: a slot with a broken time could not
 * be drawn or saved again.
 */
export async function heuresProfilAm(): Promise<HeuresProfilAm> {
  return heuresProfilAmWith(await getDb());
}

async function heuresProfilAmWith(ex: Executor): Promise<HeuresProfilAm> {
  const [row] = await ex.select<{ heure_accueil: unknown; heure_dernier_depart: unknown }>(
    'SELECT heure_accueil, heure_dernier_depart FROM profil_am WHERE id = 1',
  );
  const lire = (value: unknown, usuelle: string) => (typeof value === 'string' && estHeureComplete(value) ? value : usuelle);
  return {
    accueil: lire(row?.heure_accueil, ACCUEIL_PAR_DEFAUT),
    depart: lire(row?.heure_dernier_depart, DEPART_PAR_DEFAUT),
  };
}

/**
 * Builds the default profile ("semaine standard" in French) from the current hours when no day
 * profile exists at all. The profile and its slots are written in one transaction, so a failure
 * leaves nothing and the next call builds it again; the check runs inside it too, so two callers
 * at once cannot build it twice.
 */
export async function ensureDefaultProfil(): Promise<void> {
  await withTransaction(async (tx) => {
    if ((await listProfilsWith(tx)).length > 0) return;
    const { accueil, depart } = await heuresProfilAmWith(tx);
    const profilId = await createProfilWith(tx, nomProfilParDefaut(), true);
    for (const modele of PLAGES_PAR_DEFAUT(accueil, depart)) {
      await createPlageWith(tx, { ...modele, profil_id: profilId, contenu: null, est_protegee: estProtegeeParDefaut(modele.type) });
    }
  });
}
