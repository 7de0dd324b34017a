// The settings rows the sync cycle keeps between runs. Kept apart from the engine so that code
// which only reads or clears one of them (the restore, the status line, the cloud connection)
// does not bring the whole engine into the first script.
export const NEXT_SEQ_SETTINGS_KEY = 'sync.journal.next_seq';
export const ENCRYPTION_INCOMPLETE_SETTINGS_KEY = 'sync.encryption_incomplete';
export const KNOWN_PEERS_SETTINGS_KEY = 'sync.known_peers';
export const RESEED_PENDING_SETTINGS_KEY = 'sync.reseed_pending';
export const ACK_FLOOR_SETTINGS_KEY = 'sync.ack_floor';
