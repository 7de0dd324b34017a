// The daily report dialog's state and its workflow: the form read from the saved report (or the
// draft typed beyond it), then save → PDF → its path → the e-mail to the parents. Each dialog makes
// its own store; an opening starts from nothing, and a read still on its way for an earlier
// opening is dropped. Actions fail by rejecting and answer what they came to; the dialog turns
// that into its messages.
import { createStore } from 'zustand/vanilla';
import { LANGUAGES, loadDictionary } from '../app/i18n';
import { sendReportEmail, loadSmtpConfig, noConfigFailure } from '../email';
import { photosForReport, photosMomentRepo } from '../momentPhotos';
import { loadBrouillon } from './compteRenduBrouillon';
import type { ActiviteCompteRendu } from './compteRenduContenu';
import { writeDailyReportPdf, type DailyReportPdfResult } from './compteRenduDossier';
import { resultatDesDestinataires, resultatDUnEchec, type ResultatEnvoi } from './compteRenduEnvoi';
import { COMPTE_RENDU_VIDE, formFromCompteRendu, inputFromForm, type CompteRenduFormState } from './compteRenduForm';
import { getCompteRenduJour, normaliserCompteRendu, setCompteRenduFilePath, upsertCompteRenduJour } from './compteRenduJour';

export type EtapeCompteRendu = 'form' | 'generating' | 'done';
/** The saved report's read: the form may be saved only once it is "ready". */
export type LectureCompteRendu = 'loading' | 'ready' | 'failed';

export interface CompteRenduState {
  etape: EtapeCompteRendu;
  form: CompteRenduFormState;
  /** The form as read from the stored report: what `form` holds beyond that was typed here. */
  formLu: CompteRenduFormState;
  lecture: LectureCompteRendu;
  /** The draft as stored ('' for none), and whether the form opened on it. */
  brouillonStocke: string;
  brouillonRepris: boolean;
  /** The PDF written, when it went to the export folder (a downloaded one has no path). */
  filePath: string | null;
  /** What the last sending came to, parent by parent. */
  envoi: ResultatEnvoi | null;
}

/** What the PDF prints beside the form: who, when, the day's activities and the season's colour. */
export interface RapportDuJour {
  enfantId: number;
  enfantPrenom: string;
  amPrenom: string;
  dateIso: string;
  activites: ActiviteCompteRendu[];
  couleurSaison: string | null;
}

/** The mail that carries the PDF; `prenom` names the child in what the sending came to. */
export interface MailDuRapport {
  to: string[];
  subject: string;
  body: string;
  attachmentName: string;
  prenom: string;
}

export interface CompteRenduActions {
  /** A new opening: nothing of the last one kept, and its reads still on their way dropped. */
  ouvrir(): void;
  /**
   * Reads the saved report and the draft into the form. An unreadable draft leaves the saved
   * report; an unreadable report shows as the "failed" read, never as a rejection.
   */
  lire(enfantId: number, dateIso: string): Promise<void>;
  modifier<K extends keyof CompteRenduFormState>(field: K, value: CompteRenduFormState[K]): void;
  /**
   * Stores the form, writes the PDF with the day's photos and records its path; the dialog then
   * shows its closing screen. Fails with the first error, the form shown again.
   */
  generer(rapport: RapportDuJour): Promise<DailyReportPdfResult>;
  /** Sends the PDF written to the parents; a failure is told per parent, never as a rejection. */
  envoyer(mail: MailDuRapport): Promise<ResultatEnvoi | null>;
}

const depart = (): CompteRenduState => ({
  etape: 'form',
  form: COMPTE_RENDU_VIDE,
  formLu: COMPTE_RENDU_VIDE,
  lecture: 'loading',
  brouillonStocke: '',
  brouillonRepris: false,
  filePath: null,
  envoi: null,
});

export function createCompteRenduStore() {
  return createStore<CompteRenduState & CompteRenduActions>()((set, get) => {
    // Each opening takes a number; a read answers only the opening it was made for.
    let ouverture = 0;

    return {
      ...depart(),

      ouvrir() {
        ouverture++;
        set(depart());
      },

      async lire(enfantId, dateIso) {
        const mienne = ouverture;
        set({ lecture: 'loading' });
        try {
          const [saved, draft] = await Promise.all([
            getCompteRenduJour(enfantId, dateIso),
            loadBrouillon(enfantId, dateIso).catch((error: unknown) => {
              console.error('[CompteRenduJourModal] draft read failed:', error);
              return null;
            }),
            // A mood saved in another language is recognised only once that language's texts are read.
            Promise.all(LANGUAGES.map(loadDictionary)).catch((error: unknown) => {
              console.warn('[CompteRenduJourModal] other languages not read:', error);
            }),
          ]);
          if (mienne !== ouverture) return;
          const lu = formFromCompteRendu(saved);
          const differe = draft !== null && JSON.stringify(draft) !== JSON.stringify(lu);
          set({
            form: differe ? draft : lu,
            formLu: lu,
            brouillonRepris: differe,
            brouillonStocke: draft !== null ? JSON.stringify(draft) : '',
            lecture: 'ready',
          });
        } catch (error) {
          console.error('[CompteRenduJourModal] saved report read failed:', error);
          if (mienne === ouverture) set({ lecture: 'failed' });
        }
      },

      modifier(field, value) {
        set((s) => ({ form: { ...s.form, [field]: value } }));
      },

      async generer(rapport) {
        const { enfantId, dateIso } = rapport;
        set({ etape: 'generating' });
        try {
          const input = inputFromForm(get().form, enfantId, dateIso);
          await upsertCompteRenduJour(input);
          const photos = photosForReport(await photosMomentRepo.listPourEnfantEtJour(enfantId, dateIso));
          // The PDF prints what was stored: a field of spaces prints nothing.
          const result = await writeDailyReportPdf({ ...normaliserCompteRendu(input), ...rapport, photos });
          set({ filePath: result.kind === 'saved' ? result.filePath : null });
          if (result.kind === 'saved') await setCompteRenduFilePath(enfantId, dateIso, result.filePath);
          set({ etape: 'done' });
          return result;
        } catch (error) {
          set({ etape: 'form' });
          throw error;
        }
      },

      async envoyer({ prenom, ...mail }) {
        const attachmentPath = get().filePath;
        if (attachmentPath === null || mail.to.length === 0) return null;
        let envoi: ResultatEnvoi;
        try {
          const config = await loadSmtpConfig();
          if (!config) throw noConfigFailure();
          envoi = resultatDesDestinataires(await sendReportEmail(config, { ...mail, attachmentPath }), prenom);
        } catch (error) {
          console.error('[CompteRenduJourModal] send failed:', error);
          envoi = resultatDUnEchec(mail.to, error);
        }
        set({ envoi });
        return envoi;
      },
    };
  });
}
