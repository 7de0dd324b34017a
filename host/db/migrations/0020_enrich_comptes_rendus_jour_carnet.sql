-- Daily-book fields of the daily report.
ALTER TABLE comptes_rendus_jour ADD COLUMN arrivee TEXT;
ALTER TABLE comptes_rendus_jour ADD COLUMN depart TEXT;
ALTER TABLE comptes_rendus_jour ADD COLUMN biberons TEXT;
ALTER TABLE comptes_rendus_jour ADD COLUMN gouter_appetit TEXT;
ALTER TABLE comptes_rendus_jour ADD COLUMN gouter_note TEXT;
ALTER TABLE comptes_rendus_jour ADD COLUMN selles TEXT;
