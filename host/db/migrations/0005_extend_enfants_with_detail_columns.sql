-- Child details: times, health, likes, authorisations and archive state.
ALTER TABLE enfants ADD COLUMN nom TEXT;
ALTER TABLE enfants ADD COLUMN photo_path TEXT;
ALTER TABLE enfants ADD COLUMN heure_arrivee TEXT;
ALTER TABLE enfants ADD COLUMN heure_depart TEXT;
ALTER TABLE enfants ADD COLUMN heure_sieste TEXT;
ALTER TABLE enfants ADD COLUMN duree_sieste INTEGER;
ALTER TABLE enfants ADD COLUMN allergies TEXT;
ALTER TABLE enfants ADD COLUMN preferences TEXT;
ALTER TABLE enfants ADD COLUMN a_eviter TEXT;
ALTER TABLE enfants ADD COLUMN langue_maison TEXT;
ALTER TABLE enfants ADD COLUMN autorisation_photos INTEGER DEFAULT 0;
ALTER TABLE enfants ADD COLUMN autorisation_compte_rendu INTEGER DEFAULT 0;
ALTER TABLE enfants ADD COLUMN autorisation_sortie INTEGER DEFAULT 0;
ALTER TABLE enfants ADD COLUMN notes_libres TEXT;
ALTER TABLE enfants ADD COLUMN est_archive INTEGER NOT NULL DEFAULT 0;
ALTER TABLE enfants ADD COLUMN date_archivage TEXT;
