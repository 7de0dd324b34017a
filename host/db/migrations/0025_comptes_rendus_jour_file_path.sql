-- Where the report's PDF was written; NULL for reports written before.
ALTER TABLE comptes_rendus_jour ADD COLUMN file_path TEXT;
