-- Rewrites the themes of every activity to the nine theme ids of themes_materiel.
-- Earlier catalogues used labels and finer themes; each known variant maps to one id, and
-- the ids map to themselves so that running this on clean rows changes nothing.
CREATE TEMP TABLE IF NOT EXISTS _v15_mapping (
    variante TEXT PRIMARY KEY,
    id_theme TEXT NOT NULL
);

INSERT OR IGNORE INTO _v15_mapping (variante, id_theme) VALUES
    ('motricite_globale', 'motricite_globale'),
    ('Motricité globale', 'motricite_globale'),
    ('Confiance', 'motricite_globale'),
    ('Coordination', 'motricite_globale'),
    ('Motricité', 'motricite_globale'),
    ('Équilibre', 'motricite_globale'),
    ('motricite_fine', 'motricite_fine'),
    ('Motricité fine', 'motricite_fine'),
    ('Autonomie', 'motricite_fine'),
    ('langage', 'langage'),
    ('Langage', 'langage'),
    ('Articulation', 'langage'),
    ('Cohésion', 'langage'),
    ('Vocabulaire', 'langage'),
    ('sensoriel', 'sensoriel'),
    ('Sensoriel', 'sensoriel'),
    ('Calme', 'sensoriel'),
    ('Découverte', 'sensoriel'),
    ('jeu_symbolique', 'jeu_symbolique'),
    ('Jeu symbolique', 'jeu_symbolique'),
    ('Imagination', 'jeu_symbolique'),
    ('Imitation', 'jeu_symbolique'),
    ('Symbolique', 'jeu_symbolique'),
    ('Émotions', 'jeu_symbolique'),
    ('creatif', 'creatif'),
    ('Créatif', 'creatif'),
    ('Expression', 'creatif'),
    ('musical', 'musical'),
    ('Musical', 'musical'),
    ('Écoute', 'musical'),
    ('logique', 'logique'),
    ('Logique', 'logique'),
    ('Cognitif', 'logique'),
    ('Concentration', 'logique'),
    ('Mémoire', 'logique'),
    ('Patience', 'logique'),
    ('Premiers apprentissages', 'logique'),
    ('nature', 'nature'),
    ('Nature', 'nature');

-- Main theme: known variants become their id; anything else is left for the check below.
UPDATE activites
SET theme_principal = (SELECT m.id_theme FROM _v15_mapping m WHERE m.variante = activites.theme_principal)
WHERE theme_principal IN (SELECT variante FROM _v15_mapping);

-- Secondary themes: map each element, drop the main theme and repeats (first one kept),
-- keep the array order. NULL and invalid JSON are left as they are.
UPDATE activites
SET themes_secondaires_json = (
    SELECT json_group_array(t.theme)
    FROM (
        SELECT COALESCE(m.id_theme, e.value) AS theme, MIN(e.key) AS position
        FROM json_each(activites.themes_secondaires_json) e
        LEFT JOIN _v15_mapping m ON m.variante = e.value
        GROUP BY theme
        ORDER BY position
    ) t
    WHERE t.theme IS NOT activites.theme_principal
)
WHERE themes_secondaires_json IS NOT NULL AND json_valid(themes_secondaires_json);

-- Any value that is still not a theme id fails here, and with it the whole migration.
CREATE TEMP TABLE IF NOT EXISTS _v15_check (
    valeur TEXT NOT NULL CHECK (valeur IN ('motricite_globale', 'motricite_fine', 'langage', 'sensoriel', 'jeu_symbolique', 'creatif', 'musical', 'logique', 'nature'))
);

INSERT INTO _v15_check (valeur)
SELECT DISTINCT theme_principal FROM activites;

INSERT INTO _v15_check (valeur)
SELECT DISTINCT e.value
FROM activites a,
     json_each(CASE WHEN json_valid(a.themes_secondaires_json) THEN a.themes_secondaires_json ELSE '[]' END) e
WHERE a.themes_secondaires_json IS NOT NULL;

DROP TABLE _v15_mapping;
DROP TABLE _v15_check;
