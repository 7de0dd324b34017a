// Stand-in for the write journal until it lands; replaced by the real `trackWrite`.
export interface TrackedWrite {
  tableName: string;
  rowId: number | string;
  op: 'insert' | 'update' | 'delete';
  payload: Record<string, unknown> | null;
  rowUpdatedAt?: string | null;
}
export async function trackWrite(_write: TrackedWrite): Promise<void> {}
