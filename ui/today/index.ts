// The day's view. For now: the links that call or write to a parent.
export { isValidEmail, isValidPhone, mailtoLink, normalizePhone, telLink, type MailtoArgs } from './contactLinks';
