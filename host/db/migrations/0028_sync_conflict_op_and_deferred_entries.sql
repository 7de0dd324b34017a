-- The operation of a conflict's remote side: settling a deletion in favour of the other device
-- must delete, not update.
ALTER TABLE sync_conflicts ADD COLUMN remote_op TEXT NOT NULL DEFAULT 'update'
    CHECK (remote_op IN ('insert', 'update', 'delete'));

-- Entries from another device that name what has not arrived here yet (a child, the row's own
-- insert). They wait here, in arrival order, and are tried again after every pull.
CREATE TABLE IF NOT EXISTS sync_deferred_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    source_device TEXT NOT NULL,
    table_name TEXT NOT NULL,
    row_id TEXT NOT NULL,
    op TEXT NOT NULL CHECK (op IN ('insert', 'update', 'delete')),
    row_updated_at TEXT NOT NULL,
    payload_json TEXT NOT NULL,
    wait_table TEXT NOT NULL,
    wait_sync_id TEXT NOT NULL,
    deferred_at TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_sync_deferred_wait ON sync_deferred_entries(wait_table, wait_sync_id);
