-- Day profiles and their typed time slots.
CREATE TABLE IF NOT EXISTS profils_journee (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nom TEXT NOT NULL,
    is_default INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS plages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    profil_id INTEGER NOT NULL,
    nom TEXT NOT NULL,
    type TEXT NOT NULL,
    heure_debut TEXT NOT NULL,
    heure_fin TEXT NOT NULL,
    contenu TEXT,
    est_protegee INTEGER NOT NULL DEFAULT 0,
    FOREIGN KEY (profil_id) REFERENCES profils_journee(id) ON DELETE CASCADE
);
