-- Another device's journal segments that this device could not read yet (a later format, a key it
-- does not hold, a plain segment once the journal is enciphered). They are acknowledged so that the
-- other segments can be, and kept here to be tried again even once their owner has deleted them.
CREATE TABLE IF NOT EXISTS sync_held_segments (
    name TEXT PRIMARY KEY,
    device_uuid TEXT NOT NULL,
    seq INTEGER NOT NULL,
    bytes_base64 TEXT NOT NULL,
    held_at TEXT NOT NULL
);
