-- Tables written by the first-run wizard: profile, opening hours, children and chosen themes.
CREATE TABLE IF NOT EXISTS profil_am (
    id INTEGER PRIMARY KEY,
    prenom TEXT,
    heure_accueil TEXT,
    heure_dernier_depart TEXT,
    jours_travail TEXT
);

CREATE TABLE IF NOT EXISTS horaires (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    plage_nom TEXT NOT NULL,
    heure_debut TEXT NOT NULL,
    heure_fin TEXT NOT NULL,
    type TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS enfants (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    prenom TEXT NOT NULL,
    date_naissance TEXT,
    jours_presence_json TEXT,
    date_creation TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS preferences_themes (
    theme_id TEXT PRIMARY KEY,
    actif INTEGER NOT NULL
);
