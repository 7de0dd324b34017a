import { version } from '../../package.json';

/** The application version, one value with the host's (both come from the project version). */
export const APP_VERSION: string = version;
