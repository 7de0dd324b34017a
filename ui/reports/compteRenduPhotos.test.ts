// The report prints a photo's report copy, against the real host: the copy in place of the photo,
// and a photo without one fitted by the testHost().
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it, vi } from 'vitest';
import { invoke } from '../host';
import { withTestHost } from '../test/testHost';
import { SMALL_JPEG, bigPicture, reportCopyFile } from '../test/pictures';
import { printablePhotos } from './compteRenduPdf';

const testHost = withTestHost();

const copyOf = (picture: string) => reportCopyFile(testHost().dataDir, picture);

it('prints the report copy without sending the photo, and has the host fit a photo that has none', async () => {
  const [copied, uncopied] = [bigPicture(13), bigPicture(17)];
  mkdirSync(join(testHost().dataDir, 'photos', 'report'), { recursive: true });
  // A copy unlike its photo shows which of the two the report printed.
  writeFileSync(copyOf(copied), Buffer.from(SMALL_JPEG, 'base64'));
  const ipc = window.__MIRABOU_IPC__!;
  const sent = vi.spyOn(ipc, 'invoke');
  try {
    const printed = await printablePhotos([
      { dataUrl: copied, legende: 'copie' },
      { dataUrl: uncopied, legende: 'sans copie' },
    ]);
    expect(printed).toEqual([
      { dataUrl: `data:image/jpeg;base64,${SMALL_JPEG}`, legende: 'copie' },
      { dataUrl: await invoke('report_picture', { dataUrl: uncopied }), legende: 'sans copie' },
    ]);
    const pictureCalls = sent.mock.calls.filter(([cmd]) => cmd === 'report_picture');
    // Once for the photo without a copy, once above for the expected value; never the copied photo.
    expect(pictureCalls.map(([, args]) => (args as { dataUrl: string }).dataUrl)).toEqual([uncopied, uncopied]);
  } finally {
    sent.mockRestore();
  }
});
