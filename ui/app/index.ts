// Application-wide values. The kit (ui/app/kit) and the texts (ui/app/i18n) have entries of their own.
export { APP_VERSION } from './version';
export { trimmedOrNull } from './text';
