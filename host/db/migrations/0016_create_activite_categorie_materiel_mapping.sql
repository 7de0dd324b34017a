-- Material categories that an activity needs (est_obligatoire 0: optional).
CREATE TABLE IF NOT EXISTS activite_categorie_materiel_mapping (
    activite_id TEXT NOT NULL,
    categorie_id TEXT NOT NULL,
    est_obligatoire INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (activite_id, categorie_id),
    FOREIGN KEY (activite_id) REFERENCES activites(id) ON DELETE CASCADE,
    FOREIGN KEY (categorie_id) REFERENCES categories_materiel(id)
);

CREATE INDEX IF NOT EXISTS idx_acm_categorie ON activite_categorie_materiel_mapping(categorie_id);
