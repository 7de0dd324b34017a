// A cloud folder in memory, for the sync tests: the files of one folder, and failures that a
// test scripts per operation (the next n calls, or the calls a predicate picks).
import type { CloudCredentials, CloudFile, CloudProvider } from '../sync/testing';

export type CloudOperation = 'ensureSyncFolder' | 'listFiles' | 'readFile' | 'writeFile' | 'deleteFile';

interface StoredFile {
  id: string;
  name: string;
  bytes: Uint8Array;
  modifiedAt: string;
}

interface ScriptedFailure {
  op: CloudOperation;
  /** Fails when it answers true for the call's file name (or id); every call when absent. */
  when?: (nameOrId: string) => boolean;
  remaining: number;
  message: string;
}

export class MemoryCloud implements CloudProvider {
  readonly id = 'memory';
  credentials: CloudCredentials | null = null;
  private readonly files = new Map<string, StoredFile>();
  private failures: ScriptedFailure[] = [];
  private nextId = 1;
  /** Every call, in order, as "op name" (for tests that look at what was read or written). */
  readonly calls: string[] = [];

  constructor(readonly folderId = 'folder') {}

  /** Makes the next `times` calls of `op` (those `when` picks) fail with `message`. */
  fail(op: CloudOperation, options: { times?: number; when?: (nameOrId: string) => boolean; message?: string } = {}): void {
    this.failures.push({ op, when: options.when, remaining: options.times ?? 1, message: options.message ?? `${op} en panne` });
  }

  clearFailures(): void {
    this.failures = [];
  }

  private check(op: CloudOperation, subject: string): void {
    this.calls.push(`${op} ${subject}`);
    const failure = this.failures.find((f) => f.op === op && f.remaining > 0 && (!f.when || f.when(subject)));
    if (!failure) return;
    failure.remaining -= 1;
    throw new Error(failure.message);
  }

  async authenticate(): Promise<CloudCredentials> {
    this.credentials = { accessToken: 'a', refreshToken: 'r', expiresAt: '' };
    return this.credentials;
  }

  async refreshAccessToken(refreshToken: string): Promise<CloudCredentials> {
    this.credentials = { accessToken: 'a2', refreshToken, expiresAt: '' };
    return this.credentials;
  }

  setCredentials(credentials: CloudCredentials): void {
    this.credentials = credentials;
  }

  async ensureSyncFolder(): Promise<string> {
    this.check('ensureSyncFolder', this.folderId);
    return this.folderId;
  }

  async listFiles(folderId: string): Promise<CloudFile[]> {
    this.check('listFiles', folderId);
    return [...this.files.values()].map((f) => ({ id: f.id, name: f.name, size: f.bytes.length, modifiedAt: f.modifiedAt }));
  }

  async readFile(fileId: string): Promise<Uint8Array> {
    const file = [...this.files.values()].find((f) => f.id === fileId);
    this.check('readFile', file?.name ?? fileId);
    if (!file) throw new Error(`fichier introuvable : ${fileId}`);
    return file.bytes.slice();
  }

  async writeFile(_folderId: string, name: string, bytes: Uint8Array): Promise<string> {
    this.check('writeFile', name);
    const existing = this.files.get(name);
    const id = existing?.id ?? `f${this.nextId++}`;
    this.files.set(name, { id, name, bytes: bytes.slice(), modifiedAt: new Date().toISOString() });
    return id;
  }

  async deleteFile(fileId: string): Promise<void> {
    const file = [...this.files.values()].find((f) => f.id === fileId);
    this.check('deleteFile', file?.name ?? fileId);
    if (file) this.files.delete(file.name);
  }

  // --- test helpers ----------------------------------------------------------------------------

  names(): string[] {
    return [...this.files.keys()].sort();
  }

  bytesOf(name: string): Uint8Array | null {
    return this.files.get(name)?.bytes.slice() ?? null;
  }

  /** Puts a file straight into the folder, as another device's upload would. */
  put(name: string, bytes: Uint8Array): void {
    const existing = this.files.get(name);
    this.files.set(name, { id: existing?.id ?? `f${this.nextId++}`, name, bytes: bytes.slice(), modifiedAt: new Date().toISOString() });
  }

  remove(name: string): void {
    this.files.delete(name);
  }
}
