// The shell: the root the boot draws, and the route table.
export { AppRoot } from './boot/AppRoot';
export { leadsToPage, routes } from './routes';
