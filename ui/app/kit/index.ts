export { Accordion, AccordionContent, AccordionItem, AccordionTrigger } from './Accordion';
export { BigButton } from './BigButton';
export { Button, buttonClasses } from './Button';
export { Card, CardHeader, CardTitle } from './Card';
export { flushPendingSaves, installSaveOnLeave, useAutosave, useSaveOnLeave } from './autosave';
export { cn } from './cn';
export { ConfirmDialog } from './ConfirmDialog';
export { DateField, TimeField, formatTimeText, parseTimeText } from './DateTimeFields';
export { EmailInput, isEmailAddress } from './EmailInput';
export { Input, Textarea } from './Field';
export { failureText } from './failureText';
export { checkFields } from './formCheck';
export { isNonBlank, parseIntOrNull } from './formValues';
export { LeaveDialog, useLeaveGuards } from './leaveGuard';
export { lazyPage, type LazyPage } from './lazyPage';
export { dateOfIso, isoOfDate } from './calendarGrid';
export { Logo } from './Logo';
export { QrCode } from './QrCode';
export {
  Modal,
  ModalBody,
  ModalDescription,
  ModalFooter,
  ModalHeader,
  ModalScrollBody,
  ModalTitle,
  overlayClasses,
} from './Modal';
export { SavedMark } from './SavedMark';
export { discardUnsavedWork, hasUnsavedWork, useUnsavedWork } from './unsavedWork';
export { closeRequested, installWindowClose } from './windowClose';
export { WindowCloseQuestion } from './WindowCloseQuestion';
export { SectionHeader, SectionTitle } from './SectionHeader';
export { SelectItem } from './Select';
export { SelectField } from './SelectField';
export { Spinner } from './Spinner';
export { toast } from './toast';
export { AppToaster } from './AppToaster';
export { useAction, type ActionOptions, type ActionOutcome } from './useAction';
export { useLoad, type LoadOptions, type LoadState } from './useLoad';
export { useWindowedList, type WindowedList, type WindowedListOptions } from './windowedList';
