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

-- The last form of a deleted child, and the ratings and daily reports that went with it. A deletion
-- can meet an edit made meanwhile on another device, which names only the fields it changed; when
-- the child is kept after all, it is built again from this copy and comes back with them.
CREATE TABLE IF NOT EXISTS sync_deleted_enfants (
    id INTEGER PRIMARY KEY,
    prenom TEXT NOT NULL,
    nom TEXT,
    date_naissance TEXT,
    genre TEXT,
    photo_path TEXT,
    jours_presence_json TEXT,
    demi_journees_json TEXT,
    heure_arrivee TEXT,
    heure_depart TEXT,
    heure_sieste TEXT,
    duree_sieste INTEGER,
    allergies TEXT,
    preferences TEXT,
    a_eviter TEXT,
    langue_maison TEXT,
    parent1_nom TEXT,
    parent1_tel TEXT,
    parent1_email TEXT,
    parent2_nom TEXT,
    parent2_tel TEXT,
    parent2_email TEXT,
    autorisation_photos INTEGER,
    autorisation_compte_rendu INTEGER,
    autorisation_sortie INTEGER,
    notes_libres TEXT,
    est_archive INTEGER NOT NULL,
    date_archivage TEXT,
    date_creation TEXT NOT NULL
);

CREATE TRIGGER IF NOT EXISTS sync_keep_deleted_enfant BEFORE DELETE ON enfants BEGIN
    INSERT OR REPLACE INTO sync_deleted_enfants (id, prenom, nom, date_naissance, genre, photo_path, jours_presence_json, demi_journees_json, heure_arrivee, heure_depart, heure_sieste, duree_sieste, allergies, preferences, a_eviter, langue_maison, parent1_nom, parent1_tel, parent1_email, parent2_nom, parent2_tel, parent2_email, autorisation_photos, autorisation_compte_rendu, autorisation_sortie, notes_libres, est_archive, date_archivage, date_creation)
    VALUES (OLD.id, OLD.prenom, OLD.nom, OLD.date_naissance, OLD.genre, OLD.photo_path, OLD.jours_presence_json, OLD.demi_journees_json, OLD.heure_arrivee, OLD.heure_depart, OLD.heure_sieste, OLD.duree_sieste, OLD.allergies, OLD.preferences, OLD.a_eviter, OLD.langue_maison, OLD.parent1_nom, OLD.parent1_tel, OLD.parent1_email, OLD.parent2_nom, OLD.parent2_tel, OLD.parent2_email, OLD.autorisation_photos, OLD.autorisation_compte_rendu, OLD.autorisation_sortie, OLD.notes_libres, OLD.est_archive, OLD.date_archivage, OLD.date_creation);
END;

CREATE TABLE IF NOT EXISTS sync_deleted_ratings (
    id INTEGER PRIMARY KEY,
    enfant_id INTEGER NOT NULL,
    planning_date TEXT NOT NULL,
    plage_id INTEGER NOT NULL,
    activite_id TEXT NOT NULL,
    value TEXT NOT NULL,
    note TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS sync_deleted_comptes_rendus (
    id INTEGER PRIMARY KEY,
    enfant_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    inclure_activites INTEGER NOT NULL,
    arrivee TEXT, depart TEXT, repas_appetit TEXT, repas_note TEXT, gouter_appetit TEXT, gouter_note TEXT,
    biberons TEXT, sieste TEXT, change TEXT, selles TEXT, humeur TEXT, temperature TEXT, sante TEXT,
    mot_libre TEXT, affaires TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TRIGGER IF NOT EXISTS sync_keep_deleted_rating BEFORE DELETE ON ratings BEGIN
    INSERT OR REPLACE INTO sync_deleted_ratings
        (id, enfant_id, planning_date, plage_id, activite_id, value, note, created_at, updated_at)
    VALUES (OLD.id, OLD.enfant_id, OLD.planning_date, OLD.plage_id, OLD.activite_id, OLD.value, OLD.note,
        OLD.created_at, OLD.updated_at);
END;

CREATE TRIGGER IF NOT EXISTS sync_keep_deleted_compte_rendu BEFORE DELETE ON comptes_rendus_jour BEGIN
    INSERT OR REPLACE INTO sync_deleted_comptes_rendus
        (id, enfant_id, date, inclure_activites, arrivee, depart, repas_appetit, repas_note, gouter_appetit,
         gouter_note, biberons, sieste, change, selles, humeur, temperature, sante, mot_libre, affaires,
         created_at, updated_at)
    VALUES (OLD.id, OLD.enfant_id, OLD.date, OLD.inclure_activites, OLD.arrivee, OLD.depart, OLD.repas_appetit,
        OLD.repas_note, OLD.gouter_appetit, OLD.gouter_note, OLD.biberons, OLD.sieste, OLD.change, OLD.selles,
        OLD.humeur, OLD.temperature, OLD.sante, OLD.mot_libre, OLD.affaires, OLD.created_at, OLD.updated_at);
END;
