// Mounts the camera dialog on its own, so the end-to-end and real-window tests can drive it
// before any screen of the program uses it. Injected by the tests; never part of the program.
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { CameraCaptureModal } from '../../ui/photos/CameraCaptureModal';

interface Capture {
  name: string;
  type: string;
  size: number;
  width: number;
  height: number;
}

interface Harness {
  captures: Capture[];
  streams: MediaStream[];
  isOpen: () => boolean;
}

declare global {
  interface Window {
    __cameraHarness?: Harness;
  }
}

const harness: Harness = { captures: [], streams: [], isOpen: () => false };
window.__cameraHarness = harness;

// Keeps every stream the dialog is given, so a test can see that closing stops its tracks.
const ask = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
navigator.mediaDevices.getUserMedia = async (constraints) => {
  const stream = await ask(constraints);
  harness.streams.push(stream);
  return stream;
};

function Harnessed() {
  const [open, setOpen] = useState(true);
  harness.isOpen = () => open;
  return (
    <CameraCaptureModal
      open={open}
      onOpenChange={setOpen}
      onCapture={(file) => {
        void createImageBitmap(file).then((bitmap) =>
          harness.captures.push({ name: file.name, type: file.type, size: file.size, width: bitmap.width, height: bitmap.height }),
        );
      }}
    />
  );
}

const host = document.createElement('div');
document.body.append(host);
createRoot(host).render(<Harnessed />);
