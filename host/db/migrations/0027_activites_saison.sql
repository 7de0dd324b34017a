-- Seasonal window ("MM-DD" bounds) and seasonal theme of an activity; NULL: all year.
ALTER TABLE activites ADD COLUMN saison_debut TEXT;
ALTER TABLE activites ADD COLUMN saison_fin TEXT;
ALTER TABLE activites ADD COLUMN fete_id TEXT;
