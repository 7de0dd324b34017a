import { DiscardQuestion } from './Modal';
import { abandonAndClose, keepWindowOpen, useAskingToClose } from './windowClose';

/**
 * The question the window's close puts while typed content is held; mounted once, above every
 * screen. Apart from the close's own module, which the first script carries, so that the dialog's
 * code does not come with it.
 */
export function WindowCloseQuestion() {
  const open = useAskingToClose();
  return <DiscardQuestion open={open} onKeep={keepWindowOpen} onDiscard={() => void abandonAndClose()} />;
}
