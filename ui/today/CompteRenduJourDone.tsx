// The daily report dialog's closing screen: what became of the PDF and the one way on to the
// parents that fits (send, write, or a hint to add an address).
import { CheckCircle2, FileCheck2, FolderOpen, Mail, Send, TriangleAlert } from 'lucide-react';
import { useTranslation } from '../app/i18n';
import { Button, ModalBody, ModalFooter } from '../app/kit';

export interface CompteRenduJourDoneProps {
  prenom: string;
  /** False after the download fallback: there is no file to show or attach. */
  hasFile: boolean;
  hasAddresses: boolean;
  emailReady: boolean;
  sending: boolean;
  sent: boolean;
  /** Once sent: the addresses that got the report, as one text. */
  destinataires: string;
  /** Once sent: one line per parent the report did not reach, with the reason. */
  manques: string[];
  onReveal: () => void;
  onSend: () => void;
  onWrite: () => void;
  onClose: () => void;
}

function hintKey({ sent, hasAddresses, emailReady }: Pick<CompteRenduJourDoneProps, 'sent' | 'hasAddresses' | 'emailReady'>): string {
  if (sent) return 'aujourdhui.crj.done.hint.envoye';
  if (!hasAddresses) return 'aujourdhui.crj.done.hint.pas_email';
  return emailReady ? 'aujourdhui.crj.done.hint.email_ready' : 'aujourdhui.crj.done.hint.email_non_configure';
}

export function CompteRenduJourDone(props: CompteRenduJourDoneProps) {
  const { t } = useTranslation();
  const { prenom, hasFile, hasAddresses, emailReady, sending, sent } = props;
  // Sending needs the written file to attach; after a download there is none, and the parents
  // are written to instead.
  const canSend = hasAddresses && emailReady && hasFile;
  const canWrite = hasAddresses && !canSend;
  const Icon = sent ? CheckCircle2 : FileCheck2;
  return (
    <>
      <ModalBody className="flex flex-col gap-3">
        <p role="status" className="flex items-center gap-2 font-semibold">
          <Icon aria-hidden="true" className="size-6 text-success" />
          {sent ? t('aujourdhui.crj.done.status.envoye', { prenom }) : t('aujourdhui.crj.done.status.pret', { prenom })}
        </p>
        <p className="text-muted-foreground">{t(hintKey(props), { prenom, destinataires: props.destinataires })}</p>
        {props.manques.length > 0 && (
          <div role="alert" className="flex items-start gap-2 rounded-xl border border-warning/60 bg-warning/5 p-3">
            <TriangleAlert aria-hidden="true" className="mt-0.5 size-5 shrink-0 text-warning" />
            <div className="flex flex-col gap-1">
              <p className="font-medium">{t('aujourdhui.crj.done.non_envoye')}</p>
              <ul className="list-disc pl-5 text-sm">
                {props.manques.map((ligne) => (
                  <li key={ligne}>{ligne}</li>
                ))}
              </ul>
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
              <Button loading={sending} icon={<Send aria-hidden="true" className="size-5" />} onClick={props.onSend}>
                {t('aujourdhui.crj.done.envoyer_parents')}
              </Button>
            )}
            {canWrite && (
              <Button icon={<Mail aria-hidden="true" className="size-5" />} onClick={props.onWrite}>
                {t('aujourdhui.crj.done.ecrire_parents')}
              </Button>
            )}
            {!hasAddresses && <Button onClick={props.onClose}>{t('aujourdhui.crj.done.termine')}</Button>}
          </>
        )}
      </ModalFooter>
    </>
  );
}
