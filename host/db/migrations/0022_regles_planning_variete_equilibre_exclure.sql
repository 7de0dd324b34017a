-- Variety, balance and recent-category rules of the planner.
ALTER TABLE regles_planning ADD COLUMN variete_par_jour TEXT NOT NULL DEFAULT 'moyenne';
ALTER TABLE regles_planning ADD COLUMN equilibre_sur_periode INTEGER NOT NULL DEFAULT 1;
ALTER TABLE regles_planning ADD COLUMN exclure_categories_recentes INTEGER NOT NULL DEFAULT 1;
