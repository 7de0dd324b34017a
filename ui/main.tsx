import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { isDesktopRuntime } from './app/bridge';

// Placeholder root until the interface shell lands: shows whether the host bridge is present.
function Root() {
  return <main data-runtime={isDesktopRuntime() ? 'desktop' : 'none'}>Mirabou</main>;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
