-- 'fille', 'garcon', or NULL when not given.
ALTER TABLE enfants ADD COLUMN genre TEXT;
