import { AppToaster, WindowCloseQuestion } from '../../app/kit';

/** What sits above the wizard or the application: the toasts and the question of the window's close. */
export function WindowOverlays() {
  return (
    <>
      <AppToaster />
      <WindowCloseQuestion />
    </>
  );
}
