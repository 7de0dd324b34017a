-- One rating per child, date and time slot.
CREATE TABLE IF NOT EXISTS ratings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    enfant_id INTEGER NOT NULL REFERENCES enfants(id) ON DELETE CASCADE,
    planning_date TEXT NOT NULL,
    plage_id INTEGER NOT NULL,
    activite_id TEXT NOT NULL,
    value TEXT NOT NULL CHECK (value IN ('LOVED', 'OK', 'PASSED')),
    note TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT,
    UNIQUE (enfant_id, planning_date, plage_id)
);

CREATE INDEX IF NOT EXISTS idx_ratings_enfant_date ON ratings(enfant_id, planning_date DESC);
CREATE INDEX IF NOT EXISTS idx_ratings_date ON ratings(planning_date DESC);
