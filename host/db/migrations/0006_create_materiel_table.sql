-- Play material items.
CREATE TABLE IF NOT EXISTS materiel (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nom TEXT NOT NULL,
    photo_path TEXT,
    themes_json TEXT,
    age_min_mois INTEGER,
    lieu TEXT,
    notes TEXT,
    est_disponible INTEGER NOT NULL DEFAULT 1,
    date_creation TEXT NOT NULL,
    date_modification TEXT
);
