-- What is set aside for sync is kept only while this computer syncs (a cloud connection is
-- stored), and no longer than it is needed.
--
-- A deleted child's last form, ratings, daily reports and moment photos are copied only while a
-- connection exists, with the time they were set aside: the sync cycle drops them once no conflict
-- is open about them and every other device has read this one's journal, or after 30 days. A
-- computer that does not sync keeps no copy at all; those made before this rule go.
ALTER TABLE sync_deleted_enfants ADD COLUMN kept_at TEXT;
ALTER TABLE sync_deleted_ratings ADD COLUMN kept_at TEXT;
ALTER TABLE sync_deleted_comptes_rendus ADD COLUMN kept_at TEXT;
ALTER TABLE sync_deleted_photos_moment ADD COLUMN kept_at TEXT;

DROP TRIGGER IF EXISTS sync_keep_deleted_enfant;
CREATE TRIGGER sync_keep_deleted_enfant BEFORE DELETE ON enfants
WHEN EXISTS (SELECT 1 FROM cloud_credentials) BEGIN
    INSERT OR REPLACE INTO sync_deleted_enfants (id, prenom, nom, date_naissance, genre, photo_path, jours_presence_json, demi_journees_json, heure_arrivee, heure_depart, heure_sieste, duree_sieste, allergies, preferences, a_eviter, langue_maison, parent1_nom, parent1_tel, parent1_email, parent2_nom, parent2_tel, parent2_email, autorisation_photos, autorisation_compte_rendu, autorisation_sortie, notes_libres, est_archive, date_archivage, date_creation, kept_at)
    VALUES (OLD.id, OLD.prenom, OLD.nom, OLD.date_naissance, OLD.genre, OLD.photo_path, OLD.jours_presence_json, OLD.demi_journees_json, OLD.heure_arrivee, OLD.heure_depart, OLD.heure_sieste, OLD.duree_sieste, OLD.allergies, OLD.preferences, OLD.a_eviter, OLD.langue_maison, OLD.parent1_nom, OLD.parent1_tel, OLD.parent1_email, OLD.parent2_nom, OLD.parent2_tel, OLD.parent2_email, OLD.autorisation_photos, OLD.autorisation_compte_rendu, OLD.autorisation_sortie, OLD.notes_libres, OLD.est_archive, OLD.date_archivage, OLD.date_creation, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
END;

DROP TRIGGER IF EXISTS sync_keep_deleted_rating;
CREATE TRIGGER sync_keep_deleted_rating BEFORE DELETE ON ratings
WHEN EXISTS (SELECT 1 FROM cloud_credentials) BEGIN
    INSERT OR REPLACE INTO sync_deleted_ratings
        (id, enfant_id, planning_date, plage_id, activite_id, value, note, created_at, updated_at, kept_at)
    VALUES (OLD.id, OLD.enfant_id, OLD.planning_date, OLD.plage_id, OLD.activite_id, OLD.value, OLD.note,
        OLD.created_at, OLD.updated_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
END;

DROP TRIGGER IF EXISTS sync_keep_deleted_compte_rendu;
CREATE TRIGGER sync_keep_deleted_compte_rendu BEFORE DELETE ON comptes_rendus_jour
WHEN EXISTS (SELECT 1 FROM cloud_credentials) BEGIN
    INSERT OR REPLACE INTO sync_deleted_comptes_rendus
        (id, enfant_id, date, inclure_activites, arrivee, depart, repas_appetit, repas_note, gouter_appetit,
         gouter_note, biberons, sieste, change, selles, humeur, temperature, sante, mot_libre, affaires,
         created_at, updated_at, kept_at)
    VALUES (OLD.id, OLD.enfant_id, OLD.date, OLD.inclure_activites, OLD.arrivee, OLD.depart, OLD.repas_appetit,
        OLD.repas_note, OLD.gouter_appetit, OLD.gouter_note, OLD.biberons, OLD.sieste, OLD.change, OLD.selles,
        OLD.humeur, OLD.temperature, OLD.sante, OLD.mot_libre, OLD.affaires, OLD.created_at, OLD.updated_at,
        strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
END;

-- The moment photos still go with their child whether or not this computer syncs.
DROP TRIGGER IF EXISTS sync_keep_deleted_enfant_photos;
CREATE TRIGGER sync_keep_deleted_enfant_photos BEFORE DELETE ON enfants BEGIN
    INSERT OR REPLACE INTO sync_deleted_photos_moment
        (id, enfant_id, date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at, updated_at, kept_at)
    SELECT id, enfant_id, date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at, updated_at,
        strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
    FROM photos_moment WHERE enfant_id = OLD.id AND EXISTS (SELECT 1 FROM cloud_credentials);
    DELETE FROM photos_moment WHERE enfant_id = OLD.id;
END;

UPDATE sync_deleted_enfants SET kept_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE kept_at IS NULL;
UPDATE sync_deleted_ratings SET kept_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE kept_at IS NULL;
UPDATE sync_deleted_comptes_rendus SET kept_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE kept_at IS NULL;
UPDATE sync_deleted_photos_moment SET kept_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE kept_at IS NULL;
DELETE FROM sync_deleted_enfants WHERE NOT EXISTS (SELECT 1 FROM cloud_credentials);
DELETE FROM sync_deleted_ratings WHERE NOT EXISTS (SELECT 1 FROM cloud_credentials);
DELETE FROM sync_deleted_comptes_rendus WHERE NOT EXISTS (SELECT 1 FROM cloud_credentials);
DELETE FROM sync_deleted_photos_moment WHERE NOT EXISTS (SELECT 1 FROM cloud_credentials);

-- Another device's files that could not be used, and why: "no_key" (enciphered under a key this
-- device lacks: tried again from the copy held here), "refused" (plain text once the journal is
-- enciphered) and "corrupt" (a copy that does not decipher) are held whole, within bounds, until
-- dropped after a time or by the user; "later_format" (written by a later version) and
-- "too_large" are remembered by name only: the first is read again from the folder, the second is
-- not downloaded again.
ALTER TABLE sync_held_segments ADD COLUMN reason TEXT NOT NULL DEFAULT 'no_key'
    CHECK (reason IN ('no_key', 'refused', 'corrupt', 'later_format', 'too_large'));
ALTER TABLE sync_held_segments ADD COLUMN size INTEGER NOT NULL DEFAULT 0;
UPDATE sync_held_segments SET size = length(bytes_base64);
