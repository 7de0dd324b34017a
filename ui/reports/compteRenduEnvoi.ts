// What became of a daily report's sending, in the interface language: the parents it reached,
// each parent it did not with the reason, what she can do about it, and the server's own words.
import { translate } from '../app/i18n';
import { explainSmtpFailure, smtpFailure, type RecipientOutcome, type SmtpFailureKind } from '../email';

/** A parent the report did not reach, and why, in the interface language. */
export interface Manque {
  adresse: string;
  raison: string;
}

/** What became of a send, told in the dialog itself rather than in a toast that goes away. */
export interface ResultatEnvoi {
  /** The addresses that got the report, in the order sent. */
  envoyes: string[];
  manques: Manque[];
  /** What she can do about it, when the report reached no one. */
  explication: string | null;
  /** The server's or the program's own words, one line each, shown only on request. */
  details: string[];
  /** A new attempt may succeed: the server or the connection failed, not the addresses. */
  reessayable: boolean;
}

// The short reason given beside each parent when the whole send failed.
const RAISON_DU_TYPE: Partial<Record<SmtpFailureKind, string>> = {
  smtp_unreachable: 'injoignable',
  timeout: 'delai',
  smtp_auth: 'identifiants',
  smtp_app_password: 'identifiants',
  no_password: 'identifiants',
  tls_certificate: 'certificat',
  tls: 'connexion_securisee',
  smtp_no_starttls: 'connexion_securisee',
};

const raison = (cle: string) => translate(`aujourdhui.crj.envoi.raison.${cle}`);

/** The host's answer per recipient: refused or invalid addresses are named with their reason. */
export function resultatDesDestinataires(outcomes: readonly RecipientOutcome[], prenom: string): ResultatEnvoi {
  const envoyes = outcomes.filter((o) => o.status === 'sent').map((o) => o.address);
  const manques = outcomes.filter((o) => o.status !== 'sent');
  return {
    envoyes,
    manques: manques.map((o) => ({ adresse: o.address, raison: raison(o.status === 'refused' ? 'adresse_refusee' : 'adresse_invalide') })),
    explication: envoyes.length === 0 ? translate('aujourdhui.crj.envoi.explication_adresses', { prenom }) : null,
    details: manques.filter((o) => o.detail).map((o) => `${o.address} — ${o.detail}`),
    reessayable: false,
  };
}

/** A send that failed as a whole: every parent is named with the failure's reason. */
export function resultatDUnEchec(adresses: readonly string[], error: unknown): ResultatEnvoi {
  const { kind, detail } = smtpFailure(error);
  return {
    envoyes: [],
    manques: adresses.map((adresse) => ({ adresse, raison: raison((kind && RAISON_DU_TYPE[kind]) ?? 'autre') })),
    explication: kind ? explainSmtpFailure(kind) : translate('aujourdhui.crj.toast.envoi_error'),
    details: detail ? [detail] : [],
    reessayable: true,
  };
}

/** Why a recipient was not reached, as one line. */
export function ligneManque(m: Manque): string {
  return translate('aujourdhui.crj.envoi.ligne', { adresse: m.adresse, raison: m.raison });
}

