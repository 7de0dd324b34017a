import { createBrowserRouter } from 'react-router';
import { routes } from './routes';

/** Built once when the interface's code loads; shown by the boot once the app is ready. */
export const appRouter = createBrowserRouter(routes);
