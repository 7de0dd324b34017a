-- Two-level tree of material categories: 10 families, then the categories of each family.
CREATE TABLE IF NOT EXISTS categories_materiel (
    id TEXT PRIMARY KEY,
    parent_id TEXT REFERENCES categories_materiel(id),
    est_famille INTEGER NOT NULL DEFAULT 0,
    label TEXT NOT NULL,
    emoji TEXT NOT NULL,
    ordre INTEGER NOT NULL DEFAULT 0,
    est_personnel INTEGER NOT NULL DEFAULT 0,
    date_creation TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_categories_materiel_parent ON categories_materiel(parent_id);

INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('fam_motricite_globale', NULL, 1, 'motricité globale', '🏃', 1, 0, datetime('now')),
    ('fam_motricite_fine', NULL, 1, 'motricité fine', '✋', 2, 0, datetime('now')),
    ('fam_sensoriel', NULL, 1, 'sensoriel', '👀', 3, 0, datetime('now')),
    ('fam_vie_pratique', NULL, 1, 'vie pratique', '🧹', 4, 0, datetime('now')),
    ('fam_langage', NULL, 1, 'langage', '💬', 5, 0, datetime('now')),
    ('fam_math_logique', NULL, 1, 'mathématiques et logique', '🧩', 6, 0, datetime('now')),
    ('fam_creatif', NULL, 1, 'créatif', '🎨', 7, 0, datetime('now')),
    ('fam_musical', NULL, 1, 'musical', '🎵', 8, 0, datetime('now')),
    ('fam_jeu_symbolique', NULL, 1, 'jeu symbolique', '🧸', 9, 0, datetime('now')),
    ('fam_nature', NULL, 1, 'nature, sciences, repos', '🌳', 10, 0, datetime('now'));

-- motricité globale
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('plans_inclines_rampes', 'fam_motricite_globale', 0, 'plans inclinés et rampes', '📦', 1, 0, datetime('now')),
    ('triangle_pikler', 'fam_motricite_globale', 0, 'triangle de Pikler / arches d''escalade', '📦', 2, 0, datetime('now')),
    ('cubes_modules_mousse', 'fam_motricite_globale', 0, 'cubes et modules en mousse', '📦', 3, 0, datetime('now')),
    ('tunnels_popup', 'fam_motricite_globale', 0, 'tunnels et pop-up', '📦', 4, 0, datetime('now')),
    ('parcours_moteurs', 'fam_motricite_globale', 0, 'plots, lattes et parcours moteurs', '📦', 5, 0, datetime('now')),
    ('ballons_balles_sensorielles', 'fam_motricite_globale', 0, 'ballons et balles sensorielles', '📦', 6, 0, datetime('now')),
    ('porteurs_trotteurs', 'fam_motricite_globale', 0, 'porteurs, trotteurs et draisiennes', '📦', 7, 0, datetime('now')),
    ('cordes_batons_anneaux', 'fam_motricite_globale', 0, 'cordes, bâtons et anneaux d''équilibre', '📦', 8, 0, datetime('now'));

-- motricité fine
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('pinces_pincettes', 'fam_motricite_fine', 0, 'pinces, pincettes, cuillères doseuses', '📦', 1, 0, datetime('now')),
    ('transvasements_solides', 'fam_motricite_fine', 0, 'transvasements de solides', '📦', 2, 0, datetime('now')),
    ('transvasements_liquides', 'fam_motricite_fine', 0, 'transvasements de liquides', '📦', 3, 0, datetime('now')),
    ('visser_devisser', 'fam_motricite_fine', 0, 'visser / dévisser (boîtes, boulons)', '📦', 4, 0, datetime('now')),
    ('cadenas_serrures_verrous', 'fam_motricite_fine', 0, 'cadenas, serrures et verrous', '📦', 5, 0, datetime('now')),
    ('boutonnage_lacage', 'fam_motricite_fine', 0, 'boutonnage, laçage, scratch, zip', '📦', 6, 0, datetime('now')),
    ('tri_couleur_forme_taille', 'fam_motricite_fine', 0, 'tri par couleur / forme / taille', '📦', 7, 0, datetime('now')),
    ('enfilage_perles', 'fam_motricite_fine', 0, 'enfilage et perles', '📦', 8, 0, datetime('now'));

-- sensoriel
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('cylindres_solides_geometriques', 'fam_sensoriel', 0, 'cylindres et solides géométriques', '📦', 1, 0, datetime('now')),
    ('boites_sons_clochettes', 'fam_sensoriel', 0, 'boîtes à sons / clochettes', '📦', 2, 0, datetime('now')),
    ('bouteilles_sensorielles', 'fam_sensoriel', 0, 'bouteilles sensorielles', '📦', 3, 0, datetime('now')),
    ('tissus_textures_toucher', 'fam_sensoriel', 0, 'tissus, textures et toucher', '📦', 4, 0, datetime('now')),
    ('decouverte_olfactive_gustative', 'fam_sensoriel', 0, 'découverte olfactive et gustative', '📦', 5, 0, datetime('now')),
    ('table_lumineuse_transparents', 'fam_sensoriel', 0, 'table lumineuse et transparents', '📦', 6, 0, datetime('now')),
    ('bacs_sensoriels', 'fam_sensoriel', 0, 'bacs sensoriels (semoule, riz, sable, eau)', '📦', 7, 0, datetime('now')),
    ('miroirs_coins_reflexion', 'fam_sensoriel', 0, 'miroirs et coins réflexion', '📦', 8, 0, datetime('now'));

-- vie pratique
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('soin_de_soi', 'fam_vie_pratique', 0, 'soin de soi (brosse, miroir, mouchoir)', '📦', 1, 0, datetime('now')),
    ('soin_environnement', 'fam_vie_pratique', 0, 'soin de l''environnement (balai, éponge)', '📦', 2, 0, datetime('now')),
    ('preparation_repas', 'fam_vie_pratique', 0, 'préparation de repas (épluchage, dosage)', '📦', 3, 0, datetime('now')),
    ('habillage_chaussage', 'fam_vie_pratique', 0, 'habillage et chaussage', '📦', 4, 0, datetime('now')),
    ('mise_du_couvert', 'fam_vie_pratique', 0, 'mise du couvert', '📦', 5, 0, datetime('now')),
    ('plier_le_linge', 'fam_vie_pratique', 0, 'plier le linge', '📦', 6, 0, datetime('now'));

-- langage
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('cartes_nomenclatures', 'fam_langage', 0, 'cartes nomenclatures Montessori', '📦', 1, 0, datetime('now')),
    ('cartes_classification', 'fam_langage', 0, 'cartes de classification et séquencement', '📦', 2, 0, datetime('now')),
    ('imagiers_flashcards', 'fam_langage', 0, 'imagiers et flashcards', '📦', 3, 0, datetime('now')),
    ('livres_albums', 'fam_langage', 0, 'livres et albums', '📦', 4, 0, datetime('now')),
    ('marionnettes_raconte_tapis', 'fam_langage', 0, 'marionnettes et raconte-tapis', '📦', 5, 0, datetime('now')),
    ('supports_alphabetiques', 'fam_langage', 0, 'supports alphabétiques tactiles', '📦', 6, 0, datetime('now')),
    ('comptines_supports_oral', 'fam_langage', 0, 'comptines, cartes-chant et supports oral', '📦', 7, 0, datetime('now'));

-- mathématiques et logique
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('barres_numeriques', 'fam_math_logique', 0, 'barres rouges / barres numériques', '📦', 1, 0, datetime('now')),
    ('perles_dorees', 'fam_math_logique', 0, 'perles dorées et symboles', '📦', 2, 0, datetime('now')),
    ('puzzles_encastrement', 'fam_math_logique', 0, 'puzzles à encastrement', '📦', 3, 0, datetime('now')),
    ('suites_logiques_patterns', 'fam_math_logique', 0, 'suites logiques et patterns', '📦', 4, 0, datetime('now')),
    ('formes_solides_geometriques', 'fam_math_logique', 0, 'formes géométriques et solides', '📦', 5, 0, datetime('now')),
    ('bouliers_premiers_chiffres', 'fam_math_logique', 0, 'bouliers, compteurs et premiers chiffres', '📦', 6, 0, datetime('now')),
    ('premiers_jeux_societe', 'fam_math_logique', 0, 'premiers jeux de société coopératifs', '📦', 7, 0, datetime('now'));

-- créatif
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('dessin', 'fam_creatif', 0, 'dessin (crayons, feutres, craies)', '📦', 1, 0, datetime('now')),
    ('peinture', 'fam_creatif', 0, 'peinture (gouache, doigts, aquarelle)', '📦', 2, 0, datetime('now')),
    ('collage_materiaux_recuperes', 'fam_creatif', 0, 'collage et matériaux récupérés (atelier)', '📦', 3, 0, datetime('now')),
    ('modelage', 'fam_creatif', 0, 'modelage (argile, pâte, cire)', '📦', 4, 0, datetime('now')),
    ('loose_parts', 'fam_creatif', 0, 'loose parts / pièces détachées (Reggio)', '📦', 5, 0, datetime('now')),
    ('empreintes_tampons', 'fam_creatif', 0, 'empreintes et tampons', '📦', 6, 0, datetime('now')),
    ('ardoises_tableaux', 'fam_creatif', 0, 'ardoises et tableaux effaçables', '📦', 7, 0, datetime('now'));

-- musical
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('petites_percussions', 'fam_musical', 0, 'petites percussions (maracas, tambourins)', '📦', 1, 0, datetime('now')),
    ('melodiques', 'fam_musical', 0, 'mélodiques (xylophone, métallophone)', '📦', 2, 0, datetime('now')),
    ('instruments_vent_doux', 'fam_musical', 0, 'instruments à vent doux (harmonicas, flûtes)', '📦', 3, 0, datetime('now')),
    ('livres_sonores', 'fam_musical', 0, 'livres sonores', '📦', 4, 0, datetime('now')),
    ('instruments_ambiance', 'fam_musical', 0, 'bâtons de pluie et instruments d''ambiance', '📦', 5, 0, datetime('now'));

-- jeu symbolique
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('cuisine_imitation', 'fam_jeu_symbolique', 0, 'cuisine d''imitation (meuble)', '📦', 1, 0, datetime('now')),
    ('dinette_aliments_factices', 'fam_jeu_symbolique', 0, 'dînette et aliments factices', '📦', 2, 0, datetime('now')),
    ('marchande_caisse', 'fam_jeu_symbolique', 0, 'marchande, caisse et accessoires', '📦', 3, 0, datetime('now')),
    ('poupees_soins', 'fam_jeu_symbolique', 0, 'poupées et soins (bercer, nourrir, promener)', '📦', 4, 0, datetime('now')),
    ('mallettes_professions', 'fam_jeu_symbolique', 0, 'mallettes professions (docteur, bricoleur)', '📦', 5, 0, datetime('now')),
    ('vehicules_tapis_routiers', 'fam_jeu_symbolique', 0, 'véhicules et tapis routiers', '📦', 6, 0, datetime('now')),
    ('petits_mondes_figurines', 'fam_jeu_symbolique', 0, 'petits mondes et figurines', '📦', 7, 0, datetime('now'));

-- nature, sciences, repos
INSERT OR IGNORE INTO categories_materiel (id, parent_id, est_famille, label, emoji, ordre, est_personnel, date_creation) VALUES
    ('coin_nature', 'fam_nature', 0, 'coin nature (graines, plantes, herbier)', '📦', 1, 0, datetime('now')),
    ('nomenclatures_animaux_plantes', 'fam_nature', 0, 'cartes nomenclature animaux et plantes', '📦', 2, 0, datetime('now')),
    ('observation_loupe_miroir', 'fam_nature', 0, 'observation (loupe, miroir, microscope)', '📦', 3, 0, datetime('now')),
    ('experiences_eau_air_lumiere', 'fam_nature', 0, 'expériences eau / air / lumière', '📦', 4, 0, datetime('now')),
    ('sable_boue_exterieur', 'fam_nature', 0, 'sable et boue (extérieur)', '📦', 5, 0, datetime('now')),
    ('jardinage', 'fam_nature', 0, 'jardinage (arrosoirs, pots, outils)', '📦', 6, 0, datetime('now')),
    ('saisons_meteo', 'fam_nature', 0, 'saisons et météo', '📦', 7, 0, datetime('now')),
    ('coin_calin_repos', 'fam_nature', 0, 'coin câlin / coin repos (apaisement, yoga)', '📦', 8, 0, datetime('now'));
