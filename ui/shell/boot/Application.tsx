// The application as the boot shows it once the wizard is done: the router over the route table,
// with the update dialog. Read apart from the first script: the wizard never needs it, and the
// frame's code arrives while the boot still waits on the database (see AppRoot).
import { RouterProvider } from 'react-router';
import { UpdateDialog } from '../../updates';
import { appRouter } from '../appRouter';
import { useAppStore } from '../appStore';

export { leadsToPage, preloadPages } from '../routes';

/** The frame and its pages; the pages wait for the boot (`ready`), and so does the update dialog. */
export function Application() {
  const ready = useAppStore((s) => s.ready);
  const pendingUpdate = useAppStore((s) => s.pendingUpdate);
  return (
    <>
      <RouterProvider router={appRouter} />
      {ready && <UpdateDialog update={pendingUpdate} onClose={() => useAppStore.getState().setPendingUpdate(null)} />}
    </>
  );
}
