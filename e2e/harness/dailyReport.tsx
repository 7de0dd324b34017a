// Mounts the daily report dialog on its own, so the end-to-end tests can drive it with chosen
// props before the today screen opens it. Injected by the tests; never part of the program.
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { AppToaster } from '../../ui/app/kit';
import { CompteRenduJourModal, type CompteRenduJourModalProps } from '../../ui/reports';

type Opening = Omit<CompteRenduJourModalProps, 'open' | 'onOpenChange'>;

declare global {
  interface Window {
    __reportHarness?: { open: (props: Opening) => void; isOpen: () => boolean };
  }
}

let show: (props: Opening | null) => void = () => {};
let current: Opening | null = null;

function Harnessed() {
  const [props, setProps] = useState<Opening | null>(null);
  const [openings, setOpenings] = useState(0);
  show = (next) => {
    current = next;
    setProps(next);
    if (next) setOpenings((n) => n + 1);
  };
  return (
    <>
      <AppToaster />
      {props && <CompteRenduJourModal key={openings} open onOpenChange={(open) => !open && show(null)} {...props} />}
    </>
  );
}

const host = document.createElement('div');
document.body.appendChild(host);
createRoot(host).render(<Harnessed />);
window.__reportHarness = { open: (props) => show(props), isOpen: () => current !== null };
