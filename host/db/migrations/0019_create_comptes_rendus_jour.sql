-- One daily report per child and date.
CREATE TABLE IF NOT EXISTS comptes_rendus_jour (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    enfant_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    inclure_activites INTEGER NOT NULL DEFAULT 1,
    repas_appetit TEXT,
    repas_note TEXT,
    sieste TEXT,
    change TEXT,
    humeur TEXT,
    temperature TEXT,
    sante TEXT,
    mot_libre TEXT,
    affaires TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (enfant_id, date)
);

CREATE INDEX IF NOT EXISTS idx_crj_enfant_date ON comptes_rendus_jour(enfant_id, date);
