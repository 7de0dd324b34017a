-- Half days of presence per weekday; NULL means whole days.
ALTER TABLE enfants ADD COLUMN demi_journees_json TEXT;
