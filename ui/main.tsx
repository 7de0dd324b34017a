// Entry module: translations are set up when their module loads (before anything renders), the
// daily database copy starts, then the root is mounted; its boot reads the code of the first
// screen (the application's frame and route table, or the wizard). Fields saved without a button
// are saved before the page goes.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { translationsReady } from './app/i18n';
import { installSaveOnLeave, installWindowClose } from './app/kit';
// The root's own module, not the shell's face: the route table and the pages it names are read
// apart from this first script, while the boot waits on the database.
import { AppRoot } from './shell/boot/AppRoot';
import './app/theme/index.css';
import { runAutoBackup } from './backup';

// The daily copy of the database runs in the background on every load; nothing waits for it.
void runAutoBackup();

// Fields saved as they are typed finish their saves when the page goes or the window closes.
installSaveOnLeave();
// The window's close lets those saves finish, and asks first while a dialog or page holds typed content.
installWindowClose();

// The first screen shows in her language: a language other than French has its texts read first.
void translationsReady().then(() =>
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  ),
);
