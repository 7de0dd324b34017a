-- Categories of a material item, as a JSON array of category ids.
ALTER TABLE materiel ADD COLUMN categories_json TEXT;
