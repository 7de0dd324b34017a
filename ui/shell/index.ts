// The shell: boot, route table, frame and the application state the boot sets.
export { AppRoot } from './boot/AppRoot';
export { appRouter } from './appRouter';
export { leadsToPage, routes } from './routes';
export { useAppStore, type AppState } from './appStore';
