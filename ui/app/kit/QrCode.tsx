// A text drawn as a QR code (SVG), in the app's brown on cream. The encoder works asynchronously;
// an answer that arrives after the text changed or the component went away is dropped.
import QRCode from 'qrcode';
import { useEffect, useState } from 'react';
import { useTranslation } from '../i18n';

export type QrErrorCorrectionLevel = 'L' | 'M' | 'Q' | 'H';

export interface QrCodeProps {
  value: string;
  /** Width and height in pixels. */
  size?: number;
  errorCorrectionLevel?: QrErrorCorrectionLevel;
}

type Drawing = { state: 'generating' } | { state: 'ready'; svg: string } | { state: 'failed'; message: string };

export function QrCode({ value, size = 256, errorCorrectionLevel = 'M' }: QrCodeProps) {
  const { t } = useTranslation();
  const [drawing, setDrawing] = useState<Drawing>({ state: 'generating' });

  useEffect(() => {
    let current = true;
    setDrawing({ state: 'generating' });
    QRCode.toString(value, {
      type: 'svg',
      errorCorrectionLevel,
      margin: 1,
      width: size,
      color: { dark: '#3d2c1f', light: '#f5e6d3' },
    }).then(
      (svg) => current && setDrawing({ state: 'ready', svg }),
      (error: unknown) => {
        if (!current) return;
        console.error('[pairing] QR code encoder failed:', error);
        setDrawing({ state: 'failed', message: error instanceof Error ? error.message : String(error) });
      },
    );
    return () => {
      current = false;
    };
  }, [value, size, errorCorrectionLevel]);

  const box = { width: size, height: size };
  if (drawing.state === 'generating') {
    return <div role="img" aria-label={t('common.qr-code.generating-label')} className="rounded-[8px] bg-[#e8d5b7]" style={box} />;
  }
  if (drawing.state === 'failed') {
    return (
      <div
        role="img"
        aria-label={t('common.qr-code.error-label')}
        className="flex items-center justify-center rounded-[8px] bg-[#fef2f2] p-4 text-center text-[12px] text-[#991b1b]"
        style={box}
      >
        {t('common.qr-code.unavailable', { error: drawing.message })}
      </div>
    );
  }
  // The SVG is the encoder's own drawing of our text: shapes only, no script or outside content.
  return <div role="img" aria-label={t('common.qr-code.ready-label')} style={box} dangerouslySetInnerHTML={{ __html: drawing.svg }} />;
}
