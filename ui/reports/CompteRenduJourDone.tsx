// The daily report dialog's closing screen: what became of the PDF and the one way on to the
// parents that fits (send, write, or a hint to add an address). After a send, each parent the
// report did not reach is named with the reason, and the server's own words wait behind "details".
import { CheckCircle2, FileCheck2, FolderOpen, Mail, RotateCcw, Send, TriangleAlert } from 'lucide-react';
import { useTranslation } from '../app/i18n';
import { Button, ModalBody, ModalFooter } from '../app/kit';
import type { ResultatEnvoi } from './compteRenduEnvoi';

export interface CompteRenduJourDoneProps {
  prenom: string;
  /** False after the download fallback: there is no file to show or attach. */
  hasFile: boolean;
  hasAddresses: boolean;
  emailReady: boolean;
  sending: boolean;
  /** What the last send did, or null before any. */
  envoi: ResultatEnvoi | null;
  /** Once sent: the addresses that got the report, as one text. */
  destinataires: string;
  /** After a send: one line per parent the report did not reach, with the reason. */
  manques: string[];
  onReveal: () => void;
  onSend: () => void;
  onWrite: () => void;
  onClose: () => void;
}

function hintKey(sent: boolean, { hasAddresses, emailReady }: Pick<CompteRenduJourDoneProps, 'hasAddresses' | 'emailReady'>): string {
  if (sent) return 'aujourdhui.crj.done.hint.envoye';
  if (!hasAddresses) return 'aujourdhui.crj.done.hint.pas_email';
  return emailReady ? 'aujourdhui.crj.done.hint.email_ready' : 'aujourdhui.crj.done.hint.email_non_configure';
}

export function CompteRenduJourDone(props: CompteRenduJourDoneProps) {
  const { t } = useTranslation();
  const { prenom, hasFile, hasAddresses, emailReady, sending, envoi } = props;
  const sent = envoi !== null && envoi.envoyes.length > 0;
  const failed = envoi !== null && envoi.envoyes.length === 0;
  // Sending needs the written file to attach; after a download there is none, and the parents
  // are written to instead. Once every address was refused, sending again would only repeat it.
  const canSend = hasAddresses && emailReady && hasFile && (!failed || envoi.reessayable);
  const canWrite = hasAddresses && !(emailReady && hasFile);
  const Icon = sent ? CheckCircle2 : failed ? TriangleAlert : FileCheck2;
  return (
    <>
      <ModalBody className="flex flex-col gap-3">
        <p role="status" className="flex items-center gap-2 font-semibold">
          <Icon aria-hidden="true" className={failed ? 'size-6 text-destructive' : 'size-6 text-success'} />
          {t(sent ? 'aujourdhui.crj.done.status.envoye' : failed ? 'aujourdhui.crj.done.status.echec' : 'aujourdhui.crj.done.status.pret', { prenom })}
        </p>
        {!failed && <p className="text-muted-foreground">{t(hintKey(sent, props), { prenom, destinataires: props.destinataires })}</p>}
        {envoi && props.manques.length > 0 && (
          <div role="alert" className="flex items-start gap-2 rounded-xl border border-warning/60 bg-warning/5 p-3">
            <TriangleAlert aria-hidden="true" className="mt-0.5 size-5 shrink-0 text-warning" />
            <div className="flex min-w-0 flex-col gap-2">
              <p className="font-medium">{t('aujourdhui.crj.done.non_envoye')}</p>
              <ul className="list-disc pl-5 text-sm" data-testid="crj-manques">
                {props.manques.map((ligne) => (
                  <li key={ligne}>{ligne}</li>
                ))}
              </ul>
              {envoi.explication && <p className="text-sm">{envoi.explication}</p>}
              {envoi.details.length > 0 && (
                <details className="text-sm text-muted-foreground">
                  <summary className="cursor-pointer select-none">{t('aujourdhui.crj.envoi.details')}</summary>
                  <pre className="mt-1 whitespace-pre-wrap break-words font-mono text-xs">{envoi.details.join('\n')}</pre>
                </details>
              )}
            </div>
          </div>
        )}
      </ModalBody>
      <ModalFooter>
        {sent ? (
          <Button onClick={props.onClose}>{t('aujourdhui.crj.done.termine')}</Button>
        ) : (
          <>
            {hasFile && (
              <Button variant="ghost" icon={<FolderOpen aria-hidden="true" className="size-5" />} onClick={props.onReveal}>
                {t('aujourdhui.crj.done.ouvrir_dossier')}
              </Button>
            )}
            {canSend && (
              <Button
                loading={sending}
                icon={failed ? <RotateCcw aria-hidden="true" className="size-5" /> : <Send aria-hidden="true" className="size-5" />}
                onClick={props.onSend}
              >
                {t(failed ? 'aujourdhui.crj.done.reessayer' : 'aujourdhui.crj.done.envoyer_parents')}
              </Button>
            )}
            {canWrite && (
              <Button icon={<Mail aria-hidden="true" className="size-5" />} onClick={props.onWrite}>
                {t('aujourdhui.crj.done.ecrire_parents')}
              </Button>
            )}
            {(!hasAddresses || failed) && <Button variant={failed ? 'secondary' : 'primary'} onClick={props.onClose}>{t('aujourdhui.crj.done.termine')}</Button>}
          </>
        )}
      </ModalFooter>
    </>
  );
}
