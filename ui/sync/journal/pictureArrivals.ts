// Pictures of children, materials and moments that arrive from another device. The photo storage,
// which sync cannot import, registers here at boot to prepare what is shown or printed of them (a
// thumbnail, a report copy). The merger announces a picture, with the table of its row, once the
// row is written; the listener's work runs on its own and can never fail or hold up the merge.

export type PictureArrivalListener = (picture: string, table: string) => void;

let listener: PictureArrivalListener = () => {};

export function setPictureArrivalListener(next: PictureArrivalListener): void {
  listener = next;
}

/** Called by the merger with the value it wrote into a picture column. */
export function announcePictureArrival(picture: unknown, table: string): void {
  if (typeof picture !== 'string' || !picture.startsWith('data:')) return;
  try {
    listener(picture, table);
  } catch (error) {
    console.warn('[repo-merge] picture arrival not handled:', error);
  }
}
