// Entry module: translations are set up when their module loads (before anything renders),
// the route table is built with the app root's module, then the root is mounted.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './app/i18n';
import { AppRoot } from './shell';
import './app/theme/index.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
