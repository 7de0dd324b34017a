// Entry module: translations are set up when their module loads (before anything renders),
// the route table is built with the app root's module, the daily database copy starts, then the
// root is mounted.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './app/i18n';
import { AppRoot } from './shell';
import './app/theme/index.css';
import { runAutoBackup } from './sync';

// The daily copy of the database runs in the background on every load; nothing waits for it.
void runAutoBackup();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
