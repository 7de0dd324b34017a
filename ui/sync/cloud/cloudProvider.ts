// What the sync cycle and the connection code need of a cloud storage back-end.

export interface CloudCredentials {
  accessToken: string;
  /** Empty when the provider gave none. */
  refreshToken: string;
  /** ISO 8601 UTC expiry of the access token; empty when unknown. */
  expiresAt: string;
}

export interface CloudFile {
  id: string;
  name: string;
  /** Bytes; 0 when the provider gives none. */
  size: number;
  modifiedAt: string;
}

export interface CloudProvider {
  readonly id: string;
  credentials: CloudCredentials | null;
  authenticate(): Promise<CloudCredentials>;
  refreshAccessToken(refreshToken: string): Promise<CloudCredentials>;
  setCredentials(credentials: CloudCredentials): void;
  ensureSyncFolder(): Promise<string>;
  /** Every file of the folder: a file missing from a successful listing is taken as deleted. */
  listFiles(folderId: string): Promise<CloudFile[]>;
  readFile(fileId: string): Promise<Uint8Array>;
  /** Stores the file, replacing one of the same name; answers its id. */
  writeFile(folderId: string, name: string, bytes: Uint8Array): Promise<string>;
  deleteFile(fileId: string): Promise<void>;
}
