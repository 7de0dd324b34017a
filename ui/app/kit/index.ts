export { Accordion, AccordionContent, AccordionItem, AccordionTrigger } from './Accordion';
export { BigButton } from './BigButton';
export { Button, buttonClasses, type ButtonProps } from './Button';
export { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from './Card';
export { AUTOSAVE_DELAY_MS, flushPendingSaves, installSaveOnLeave, useAutosave, useSaveOnLeave, type SaveState } from './autosave';
export { cn } from './cn';
export { ConfirmDialog, type ConfirmDialogProps } from './ConfirmDialog';
export {
  DateField,
  TimeField,
  formatDateText,
  formatTimeText,
  parseDateText,
  parseTimeText,
  type DateFieldProps,
  type TimeFieldProps,
} from './DateTimeFields';
export { EmailInput, isEmailAddress } from './EmailInput';
export { Input, Textarea, type InputProps, type TextareaProps } from './Field';
export { UserFacingError, failureText } from './failureText';
export { checkFields } from './formCheck';
export { isNonBlank, parseIntOrNull } from './formValues';
export { LeaveDialog, useLeaveGuards } from './leaveGuard';
export { lazyPage, type LazyPage } from './lazyPage';
export { dateOfIso, isoOfDate } from './calendarGrid';
export { Logo } from './Logo';
export { QrCode, type QrCodeProps, type QrErrorCorrectionLevel } from './QrCode';
export {
  Modal,
  ModalBody,
  ModalDescription,
  ModalFooter,
  ModalHeader,
  ModalScrollBody,
  ModalTitle,
  overlayClasses,
  type ModalProps,
} from './Modal';
export { SavedMark } from './SavedMark';
export { SectionHeader, SectionTitle, type SectionHeaderProps, type SectionTitleProps } from './SectionHeader';
export { Select, SelectContent, SelectGroup, SelectItem, SelectTrigger, SelectValue } from './Select';
export { SelectField, type SelectFieldProps } from './SelectField';
export { Spinner } from './Spinner';
export { AppToaster, toast, type ToastOptions } from './toast';
export { useAction, type ActionOptions, type ActionOutcome } from './useAction';
export { useLoad, type LoadState } from './useLoad';
