-- A child's moment photos go with the child, on every device and by every path that deletes it:
-- a device that only saw the deletion never holds them, so one that held them must not keep them
-- either. They are set aside like the child's other rows, for when the child is kept after all.
CREATE TABLE IF NOT EXISTS sync_deleted_photos_moment (
    id INTEGER PRIMARY KEY,
    enfant_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    plage_id INTEGER,
    activite_id TEXT,
    photo_path TEXT NOT NULL,
    legende TEXT,
    inclure_compte_rendu INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT
);

CREATE TRIGGER IF NOT EXISTS sync_keep_deleted_enfant_photos BEFORE DELETE ON enfants BEGIN
    INSERT OR REPLACE INTO sync_deleted_photos_moment
        (id, enfant_id, date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at, updated_at)
    SELECT id, enfant_id, date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at, updated_at
    FROM photos_moment WHERE enfant_id = OLD.id;
    DELETE FROM photos_moment WHERE enfant_id = OLD.id;
END;

-- The photos that outlived their child before this rule are set aside the same way.
INSERT OR REPLACE INTO sync_deleted_photos_moment
    (id, enfant_id, date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at, updated_at)
SELECT id, enfant_id, date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at, updated_at
FROM photos_moment WHERE enfant_id NOT IN (SELECT id FROM enfants);
DELETE FROM photos_moment WHERE enfant_id NOT IN (SELECT id FROM enfants);
