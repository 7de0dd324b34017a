// The least a React interface costs the start-up benchmark: React itself and one screen with a
// heading, a line of text and a button, nothing read from the host.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

function OneButton() {
  return (
    <main>
      <h1>Bienvenue</h1>
      <p>Un écran, un bouton.</p>
      <button type="button">Commencer</button>
    </main>
  );
}

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <OneButton />
  </StrictMode>,
);
