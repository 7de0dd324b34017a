import { Camera } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Modal, ModalBody, ModalFooter, ModalHeader, ModalTitle } from '../app/kit';

export const WEBCAM_JPEG_QUALITY = 0.9;

export interface CameraCaptureModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Receives the captured frame as a JPEG file; the dialog then closes. */
  onCapture: (file: File) => void;
}

function stopStream(stream: MediaStream | null): void {
  stream?.getTracks().forEach((track) => track.stop());
}

/** Takes one picture with the computer's camera. */
export function CameraCaptureModal({ open, onOpenChange, onCapture }: CameraCaptureModalProps) {
  const { t } = useTranslation();
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const [stream, setStream] = useState<MediaStream | null>(null);
  const [ready, setReady] = useState(false);
  const [failed, setFailed] = useState(false);

  // Each opening asks for the camera afresh; closing lets it go.
  useEffect(() => {
    if (!open) return;
    let active = true;
    let held: MediaStream | null = null;
    setFailed(false);
    setReady(false);
    navigator.mediaDevices
      .getUserMedia({ video: { facingMode: { ideal: 'environment' } }, audio: false })
      .then((granted) => {
        // The dialog closed while the camera was starting: let the camera go at once.
        if (!active) return stopStream(granted);
        held = granted;
        setStream(granted);
      })
      .catch((error: unknown) => {
        console.error('[CameraCaptureModal] getUserMedia failed:', error);
        if (active) setFailed(true);
      });
    return () => {
      active = false;
      stopStream(held);
      setStream(null);
      setReady(false);
    };
  }, [open]);

  // The video view shows the stream it is given, and nothing once the stream is gone.
  useEffect(() => {
    const video = videoRef.current;
    if (!video || !stream) return;
    let active = true;
    video.srcObject = stream;
    video
      .play()
      .catch(() => {})
      .finally(() => {
        if (active) setReady(true);
      });
    return () => {
      active = false;
      video.srcObject = null;
    };
  }, [stream]);

  const capture = useCallback(() => {
    const video = videoRef.current;
    if (!video) return;
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d');
    if (!context) return;
    context.drawImage(video, 0, 0, canvas.width, canvas.height);
    canvas.toBlob(
      (blob) => {
        if (!blob) return;
        onCapture(new File([blob], `webcam-${Date.now()}.jpg`, { type: 'image/jpeg' }));
        onOpenChange(false);
      },
      'image/jpeg',
      WEBCAM_JPEG_QUALITY,
    );
  }, [onCapture, onOpenChange]);

  return (
    <Modal open={open} onOpenChange={onOpenChange} size="lg">
      <ModalHeader>
        <ModalTitle>{t('materiel.camera.title')}</ModalTitle>
      </ModalHeader>
      <ModalBody>
        {failed ? (
          <p role="alert" className="rounded-2xl bg-muted p-6 text-center text-muted-foreground">
            {t('materiel.camera.error.access')}
          </p>
        ) : (
          <video
            ref={videoRef}
            playsInline
            muted
            className="aspect-video w-full rounded-2xl bg-foreground object-cover"
          />
        )}
      </ModalBody>
      <ModalFooter>
        <Button type="button" variant="ghost" onClick={() => onOpenChange(false)}>
          {t('materiel.camera.cancel')}
        </Button>
        <Button type="button" disabled={!ready} onClick={capture} icon={<Camera aria-hidden="true" className="size-5" />}>
          {t('materiel.camera.capture')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
