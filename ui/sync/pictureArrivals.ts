// Pictures of children and materials that arrive from another device. The photo storage, which
// sync cannot import, registers here at boot to prepare what the lists show of them (a
// thumbnail). The merger announces a picture once its row is written; the listener's work runs
// on its own and can never fail or hold up the merge.

export type PictureArrivalListener = (picture: string) => void;

let listener: PictureArrivalListener = () => {};

export function setPictureArrivalListener(next: PictureArrivalListener): void {
  listener = next;
}

/** Called by the merger with the value it wrote into a picture column. */
export function announcePictureArrival(picture: unknown): void {
  if (typeof picture !== 'string' || !picture.startsWith('data:')) return;
  try {
    listener(picture);
  } catch (error) {
    console.warn('[repo-merge] picture arrival not handled:', error);
  }
}
