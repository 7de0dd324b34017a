// The schema that the 32 migrations leave, read back through SQLite's own introspection, and the
// behaviour of its keys, checks and cascades.
#include <map>

#include "db/schema_shape.hpp"
#include "sql_support.hpp"

namespace mb::test {
namespace {

// The strings are written exactly as the queries of the first Schema test build them from SQLite's
// catalogue, so expected and found lists compare as plain vectors, spaces and quotes included. PKn
// is the column's place in the primary key: "activite_id TEXT NOT NULL PK1" and "materiel_id
// INTEGER NOT NULL PK2" describe one key over two columns.
struct TableSpec {
  const char* name;
  bool autoincrement;
  // "name TYPE[ NOT NULL][ DEFAULT value][ PKn]" in physical order.
  std::vector<std::string> columns;
  // "index(col, col DESC)" for explicit indexes, "UNIQUE(cols)" for unique constraints.
  std::vector<std::string> indexes;
  // "column -> table(column)[ ON DELETE action]".
  std::vector<std::string> foreign_keys;
};

// Tables may stand in any order, as their names are sorted before the comparison, but inside a
// table order counts. Columns follow the physical order, where ALTER TABLE ADD COLUMN appends, so
// a column added later stands after the older ones. Unique constraints come before named indexes,
// which are sorted by name, and foreign keys are sorted by their source column. A migration that
// changes a table has to be matched here.
const std::vector<TableSpec>& expected_tables() {
  static const std::vector<TableSpec> tables = {
      {"settings", false, {"key TEXT PK1", "value TEXT"}, {}, {}},
      {"profil_am",
       false,
       {"id INTEGER PK1", "prenom TEXT", "heure_accueil TEXT", "heure_dernier_depart TEXT", "jours_travail TEXT",
        "nom TEXT", "photo TEXT", "numero_agrement TEXT", "date_premier_agrement TEXT",
        "capacite_accueil INTEGER DEFAULT 3", "adresse TEXT", "langue TEXT DEFAULT 'fr'",
        "demarrer_par TEXT DEFAULT 'aujourdhui'", "notifier_changements INTEGER DEFAULT 1"},
       {},
       {}},
      {"horaires",
       true,
       {"id INTEGER PK1", "plage_nom TEXT NOT NULL", "heure_debut TEXT NOT NULL", "heure_fin TEXT NOT NULL",
        "type TEXT NOT NULL"},
       {},
       {}},
      {"enfants",
       true,
       {"id INTEGER PK1",
        "prenom TEXT NOT NULL",
        "date_naissance TEXT",
        "jours_presence_json TEXT",
        "date_creation TEXT NOT NULL",
        "nom TEXT",
        "photo_path TEXT",
        "heure_arrivee TEXT",
        "heure_depart TEXT",
        "heure_sieste TEXT",
        "duree_sieste INTEGER",
        "allergies TEXT",
        "preferences TEXT",
        "a_eviter TEXT",
        "langue_maison TEXT",
        "autorisation_photos INTEGER DEFAULT 0",
        "autorisation_compte_rendu INTEGER DEFAULT 0",
        "autorisation_sortie INTEGER DEFAULT 0",
        "notes_libres TEXT",
        "est_archive INTEGER NOT NULL DEFAULT 0",
        "date_archivage TEXT",
        "parent1_nom TEXT",
        "parent1_tel TEXT",
        "parent1_email TEXT",
        "parent2_nom TEXT",
        "parent2_tel TEXT",
        "parent2_email TEXT",
        "genre TEXT",
        "demi_journees_json TEXT"},
       {},
       {}},
      {"preferences_themes", false, {"theme_id TEXT PK1", "actif INTEGER NOT NULL"}, {}, {}},
      {"profils_journee", true, {"id INTEGER PK1", "nom TEXT NOT NULL", "is_default INTEGER NOT NULL DEFAULT 0"}, {}, {}},
      {"plages",
       true,
       {"id INTEGER PK1", "profil_id INTEGER NOT NULL", "nom TEXT NOT NULL", "type TEXT NOT NULL",
        "heure_debut TEXT NOT NULL", "heure_fin TEXT NOT NULL", "contenu TEXT",
        "est_protegee INTEGER NOT NULL DEFAULT 0"},
       {},
       {"profil_id -> profils_journee(id) ON DELETE CASCADE"}},
      {"rituels",
       true,
       {"id INTEGER PK1", "nom TEXT NOT NULL", "moment TEXT NOT NULL", "duree_min INTEGER", "contenu TEXT",
        "date_creation TEXT NOT NULL"},
       {},
       {}},
      {"regles_planning",
       false,
       {"id INTEGER PK1", "activites_min INTEGER NOT NULL DEFAULT 2", "activites_max INTEGER NOT NULL DEFAULT 3",
        "delai_theme_jours INTEGER NOT NULL DEFAULT 2", "delai_materiel_jours INTEGER NOT NULL DEFAULT 3",
        "langues_par_semaine INTEGER NOT NULL DEFAULT 3", "adaptation_meteo INTEGER NOT NULL DEFAULT 1",
        "inclure_weekend INTEGER NOT NULL DEFAULT 0", "interieur_si_pluie INTEGER NOT NULL DEFAULT 1",
        "exterieur_si_beau INTEGER NOT NULL DEFAULT 1", "style_pedagogique TEXT NOT NULL DEFAULT 'mixte'",
        "variete_par_jour TEXT NOT NULL DEFAULT 'moyenne'", "equilibre_sur_periode INTEGER NOT NULL DEFAULT 1",
        "exclure_categories_recentes INTEGER NOT NULL DEFAULT 1"},
       {},
       {}},
      {"activites",
       false,
       {"id TEXT PK1",
        "titre TEXT NOT NULL",
        "theme_principal TEXT NOT NULL",
        "themes_secondaires_json TEXT",
        "age_min_mois INTEGER NOT NULL",
        "age_max_mois INTEGER NOT NULL",
        "duree_min_min INTEGER NOT NULL",
        "duree_max_min INTEGER NOT NULL",
        "nb_enfants_min INTEGER",
        "nb_enfants_max INTEGER",
        "materiel_texte TEXT",
        "lieu TEXT NOT NULL",
        "autonomie_am TEXT",
        "energie_enfant TEXT",
        "deroule TEXT",
        "benefices TEXT",
        "variations TEXT",
        "conseils_securite TEXT",
        "saisonnalite TEXT",
        "est_personnel INTEGER NOT NULL DEFAULT 0",
        "date_creation TEXT NOT NULL",
        "saison_debut TEXT",
        "saison_fin TEXT",
        "fete_id TEXT"},
       {},
       {}},
      {"activite_materiel_mapping",
       false,
       {"activite_id TEXT NOT NULL PK1", "materiel_id INTEGER NOT NULL PK2"},
       {},
       {"activite_id -> activites(id) ON DELETE CASCADE", "materiel_id -> materiel(id) ON DELETE CASCADE"}},
      {"materiel",
       true,
       {"id INTEGER PK1", "nom TEXT NOT NULL", "photo_path TEXT", "themes_json TEXT", "age_min_mois INTEGER",
        "lieu TEXT", "notes TEXT", "est_disponible INTEGER NOT NULL DEFAULT 1", "date_creation TEXT NOT NULL",
        "date_modification TEXT", "categories_json TEXT"},
       {},
       {}},
      {"themes_materiel",
       false,
       {"id TEXT PK1", "label TEXT NOT NULL", "color TEXT NOT NULL", "emoji TEXT NOT NULL",
        "ordre INTEGER NOT NULL DEFAULT 0", "est_personnel INTEGER NOT NULL DEFAULT 0", "date_creation TEXT NOT NULL"},
       {},
       {}},
      {"categories_materiel",
       false,
       {"id TEXT PK1", "parent_id TEXT", "est_famille INTEGER NOT NULL DEFAULT 0", "label TEXT NOT NULL",
        "emoji TEXT NOT NULL", "ordre INTEGER NOT NULL DEFAULT 0", "est_personnel INTEGER NOT NULL DEFAULT 0",
        "date_creation TEXT NOT NULL"},
       {"idx_categories_materiel_parent(parent_id)"},
       {"parent_id -> categories_materiel(id)"}},
      {"activite_categorie_materiel_mapping",
       false,
       {"activite_id TEXT NOT NULL PK1", "categorie_id TEXT NOT NULL PK2", "est_obligatoire INTEGER NOT NULL DEFAULT 1"},
       {"idx_acm_categorie(categorie_id)"},
       {"activite_id -> activites(id) ON DELETE CASCADE", "categorie_id -> categories_materiel(id)"}},
      {"planning",
       true,
       {"id INTEGER PK1", "date TEXT NOT NULL", "profil_id INTEGER NOT NULL", "plages_json TEXT NOT NULL",
        "statistiques_json TEXT", "contexte_json TEXT", "date_generation TEXT NOT NULL"},
       {"idx_planning_date(date)"},
       {}},
      {"evaluations",
       true,
       {"id INTEGER PK1", "activite_id TEXT NOT NULL", "date TEXT NOT NULL", "evaluation TEXT NOT NULL",
        "enfants_concernes_json TEXT", "date_evaluation TEXT NOT NULL"},
       {"idx_eval_activite(activite_id)", "idx_eval_date(date)"},
       {}},
      {"ratings",
       true,
       {"id INTEGER PK1", "enfant_id INTEGER NOT NULL", "planning_date TEXT NOT NULL", "plage_id INTEGER NOT NULL",
        "activite_id TEXT NOT NULL", "value TEXT NOT NULL", "note TEXT",
        "created_at TEXT NOT NULL DEFAULT datetime('now')", "updated_at TEXT"},
       {"UNIQUE(enfant_id,planning_date,plage_id)", "idx_ratings_date(planning_date DESC)",
        "idx_ratings_enfant_date(enfant_id,planning_date DESC)"},
       {"enfant_id -> enfants(id) ON DELETE CASCADE"}},
      {"reports",
       true,
       {"id INTEGER PK1", "enfant_id INTEGER NOT NULL", "period_start TEXT NOT NULL", "period_end TEXT NOT NULL",
        "mode TEXT NOT NULL", "generated_at TEXT NOT NULL DEFAULT datetime('now')", "file_path TEXT NOT NULL",
        "theme_used TEXT NOT NULL", "sections_enabled_json TEXT NOT NULL", "file_exists INTEGER NOT NULL DEFAULT 1"},
       {"idx_reports_enfant_generated(enfant_id,generated_at DESC)"},
       {"enfant_id -> enfants(id) ON DELETE CASCADE"}},
      {"comptes_rendus_jour",
       true,
       {"id INTEGER PK1",
        "enfant_id INTEGER NOT NULL",
        "date TEXT NOT NULL",
        "inclure_activites INTEGER NOT NULL DEFAULT 1",
        "repas_appetit TEXT",
        "repas_note TEXT",
        "sieste TEXT",
        "change TEXT",
        "humeur TEXT",
        "temperature TEXT",
        "sante TEXT",
        "mot_libre TEXT",
        "affaires TEXT",
        "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL",
        "arrivee TEXT",
        "depart TEXT",
        "biberons TEXT",
        "gouter_appetit TEXT",
        "gouter_note TEXT",
        "selles TEXT",
        "file_path TEXT"},
       {"UNIQUE(enfant_id,date)", "idx_crj_enfant_date(enfant_id,date)"},
       {}},
      {"photos_moment",
       true,
       {"id INTEGER PK1", "enfant_id INTEGER NOT NULL", "date TEXT NOT NULL", "plage_id INTEGER", "activite_id TEXT",
        "photo_path TEXT NOT NULL", "legende TEXT", "inclure_compte_rendu INTEGER NOT NULL DEFAULT 1",
        "created_at TEXT NOT NULL", "updated_at TEXT"},
       {"idx_photos_moment_date(date DESC)", "idx_photos_moment_enfant_date(enfant_id,date DESC)"},
       {}},
      {"sync_operations",
       true,
       {"id INTEGER PK1", "table_name TEXT NOT NULL", "row_id TEXT NOT NULL", "op TEXT NOT NULL",
        "payload_json TEXT NOT NULL", "row_updated_at TEXT NOT NULL", "created_at TEXT NOT NULL", "synced_at TEXT"},
       {"idx_sync_ops_table_row(table_name,row_id)", "idx_sync_ops_unsynced(synced_at)"},
       {}},
      {"sync_conflicts",
       true,
       {"id INTEGER PK1", "table_name TEXT NOT NULL", "row_id TEXT NOT NULL", "local_payload_json TEXT NOT NULL",
        "remote_payload_json TEXT NOT NULL", "local_updated_at TEXT NOT NULL", "remote_updated_at TEXT NOT NULL",
        "detected_at TEXT NOT NULL", "resolved_at TEXT", "resolution TEXT",
        "remote_op TEXT NOT NULL DEFAULT 'update'"},
       {"idx_sync_conflicts_unresolved(resolved_at)"},
       {}},
      {"pairing_tokens",
       false,
       {"token TEXT PK1", "pin_hash TEXT NOT NULL", "created_at TEXT NOT NULL", "expires_at TEXT NOT NULL",
        "used_at TEXT"},
       {},
       {}},
      {"cloud_journal_cursors",
       false,
       {"device_uuid TEXT PK1", "last_offset INTEGER NOT NULL DEFAULT 0", "last_seen_at TEXT NOT NULL"},
       {},
       {}},
      {"cloud_credentials",
       false,
       {"provider TEXT PK1", "refresh_token_enc TEXT NOT NULL", "access_token_enc TEXT",
        "access_token_expires_at TEXT", "folder_id TEXT", "device_uuid TEXT NOT NULL", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL"},
       {},
       {}},
      {"sync_row_state",
       false,
       {"table_name TEXT NOT NULL PK1", "sync_id TEXT NOT NULL PK2", "local_id TEXT NOT NULL",
        "row_updated_at TEXT NOT NULL", "deleted INTEGER NOT NULL DEFAULT 0", "writer_uuid TEXT"},
       {"idx_sync_row_state_local(table_name,local_id)"},
       {}},
      {"sync_deferred_entries",
       true,
       {"id INTEGER PK1", "source_device TEXT NOT NULL", "table_name TEXT NOT NULL", "row_id TEXT NOT NULL",
        "op TEXT NOT NULL", "row_updated_at TEXT NOT NULL", "payload_json TEXT NOT NULL", "wait_table TEXT NOT NULL",
        "wait_sync_id TEXT NOT NULL", "deferred_at TEXT NOT NULL"},
       {"idx_sync_deferred_wait(wait_table,wait_sync_id)"},
       {}},
      {"sync_deleted_enfants",
       false,
       {"id INTEGER PK1", "prenom TEXT NOT NULL", "nom TEXT", "date_naissance TEXT", "genre TEXT", "photo_path TEXT",
        "jours_presence_json TEXT", "demi_journees_json TEXT", "heure_arrivee TEXT", "heure_depart TEXT",
        "heure_sieste TEXT", "duree_sieste INTEGER", "allergies TEXT", "preferences TEXT", "a_eviter TEXT",
        "langue_maison TEXT", "parent1_nom TEXT", "parent1_tel TEXT", "parent1_email TEXT", "parent2_nom TEXT",
        "parent2_tel TEXT", "parent2_email TEXT", "autorisation_photos INTEGER", "autorisation_compte_rendu INTEGER",
        "autorisation_sortie INTEGER", "notes_libres TEXT", "est_archive INTEGER NOT NULL", "date_archivage TEXT",
        "date_creation TEXT NOT NULL", "kept_at TEXT"},
       {},
       {}},
      {"sync_deleted_ratings",
       false,
       {"id INTEGER PK1", "enfant_id INTEGER NOT NULL", "planning_date TEXT NOT NULL", "plage_id INTEGER NOT NULL",
        "activite_id TEXT NOT NULL", "value TEXT NOT NULL", "note TEXT", "created_at TEXT NOT NULL", "updated_at TEXT",
        "kept_at TEXT"},
       {},
       {}},
      {"sync_deleted_comptes_rendus",
       false,
       {"id INTEGER PK1", "enfant_id INTEGER NOT NULL", "date TEXT NOT NULL", "inclure_activites INTEGER NOT NULL",
        "arrivee TEXT", "depart TEXT", "repas_appetit TEXT", "repas_note TEXT", "gouter_appetit TEXT",
        "gouter_note TEXT", "biberons TEXT", "sieste TEXT", "change TEXT", "selles TEXT", "humeur TEXT",
        "temperature TEXT", "sante TEXT", "mot_libre TEXT", "affaires TEXT", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL", "kept_at TEXT"},
       {},
       {}},
      {"sync_deleted_photos_moment",
       false,
       {"id INTEGER PK1", "enfant_id INTEGER NOT NULL", "date TEXT NOT NULL", "plage_id INTEGER", "activite_id TEXT",
        "photo_path TEXT NOT NULL", "legende TEXT", "inclure_compte_rendu INTEGER NOT NULL", "created_at TEXT NOT NULL",
        "updated_at TEXT", "kept_at TEXT"},
       {},
       {}},
      {"sync_held_segments",
       false,
       {"name TEXT PK1", "device_uuid TEXT NOT NULL", "seq INTEGER NOT NULL", "bytes_base64 TEXT NOT NULL",
        "held_at TEXT NOT NULL", "reason TEXT NOT NULL DEFAULT 'no_key'", "size INTEGER NOT NULL DEFAULT 0"},
       {},
       {}},
  };
  // The vector is static, built on the first call and kept until the program ends, so the
  // reference stays valid for every caller.
  return tables;
}

// Each test gets a fixture object of its own, hence a fresh file with the whole list of migrations
// applied. Tables that the migrations leave empty start numbering at 1, which the tests use in
// literal ids; others, such as the material categories and themes, already hold rows when a test
// starts.
class Schema : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<Db>(dir_.path() / "mirabou.db");
    run_migrations(db_->get(), migration_list());
  }
  Db& db() { return *db_; }
  // Inserts one child and answers its id.
  std::string child(const std::string& prenom = "Léa") {
    db().exec("INSERT INTO enfants (prenom, date_creation) VALUES ('" + prenom + "', '2024-01-01')");
    // SQLite keeps the last row id per connection, so it has to be asked for on the handle that
    // did the insert and before another insert. It is returned as text because the callers join it
    // into their SQL.
    return std::to_string(sqlite3_last_insert_rowid(db().get()));
  }
  void activity(const std::string& id) {
    // Gives a value to the id and to every NOT NULL column that has no default. theme_principal
    // has no foreign key, so 'nature' needs no theme behind it, and est_personnel falls to its
    // default of 0.
    db().exec("INSERT INTO activites (id, titre, theme_principal, age_min_mois, age_max_mois, duree_min_min,"
              " duree_max_min, lieu, date_creation) VALUES ('" + id + "', 't', 'nature', 0, 36, 5, 10, 'x', 'd')");
  }
  // Members are destroyed in reverse order, so the database object goes before the folder that
  // holds its file; swapping these two would reverse that.
  TempDir dir_;
  std::unique_ptr<Db> db_;
};

TEST_F(Schema, TablesColumnsIndexesAndForeignKeys) {
  std::vector<std::string> names;
  for (const auto& t : expected_tables()) names.push_back(t.name);
  // std::sort compares bytes, as SQLite's default collation does, so both sides come in one order.
  // The bookkeeping table is not in the expected list; it is put in front, where the query's
  // ordering by `name = '_schema_migrations' DESC` places it, the comparison giving 1 for that row
  // and 0 for the others.
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), {"_schema_migrations"});
  // sqlite_sequence is left out because SQLite makes it by itself once a table uses AUTOINCREMENT.
  // A table too many fails here just as a missing one does.
  EXPECT_EQ(db().rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'"
                      " ORDER BY name = '_schema_migrations' DESC, name"),
            names);
  // The only triggers keep what goes with a deleted child, for when it is kept after all.
  EXPECT_EQ(db().rows("SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY name"),
            (std::vector<std::string>{"sync_keep_deleted_compte_rendu", "sync_keep_deleted_enfant",
                                      "sync_keep_deleted_enfant_photos", "sync_keep_deleted_rating"}));

  for (const auto& t : expected_tables()) {
    const std::string q = "'" + std::string(t.name) + "'";
    // A column without a default has a NULL dflt_value, and joining text with NULL gives NULL, so
    // COALESCE turns that whole part into ''. For profil_am's langue the pieces are "langue",
    // "TEXT" and "'fr'", quotes included, which make "langue TEXT DEFAULT 'fr'". pk is 0 outside
    // the primary key and otherwise counts from 1. notnull is quoted because it is a keyword.
    EXPECT_EQ(db().rows("SELECT name || ' ' || type || CASE WHEN \"notnull\" THEN ' NOT NULL' ELSE '' END"
                        " || COALESCE(' DEFAULT ' || dflt_value, '') || CASE WHEN pk THEN ' PK' || pk ELSE '' END"
                        " FROM pragma_table_info(" + q + ") ORDER BY cid"),
              t.columns)
        << t.name;
    // Origin 'u' marks an index that SQLite made for a UNIQUE constraint, under a name of its own
    // making, so the word UNIQUE replaces the name. Primary key indexes are skipped because the
    // columns already show PKn. index_xinfo is used for its desc flag; it can also list columns
    // that are not part of the key, such as the row id, which WHERE key drops. One result for
    // ratings is "idx_ratings_enfant_date(enfant_id,planning_date DESC)".
    EXPECT_EQ(db().rows("SELECT CASE WHEN l.origin = 'u' THEN 'UNIQUE' ELSE l.name END || '(' ||"
                        " (SELECT group_concat(i.name || CASE WHEN i.desc THEN ' DESC' ELSE '' END, ',')"
                        "  FROM (SELECT * FROM pragma_index_xinfo(l.name) WHERE key ORDER BY seqno) i) || ')'"
                        " FROM pragma_index_list(" + q + ") l WHERE l.origin != 'pk'"
                        " ORDER BY l.origin = 'u' DESC, l.name"),
              t.indexes)
        << t.name;
    // NO ACTION is what SQLite reports when no action is declared, and it prints as nothing:
    // "parent_id -> categories_materiel(id)" against "profil_id -> profils_journee(id) ON DELETE
    // CASCADE". from, table and to are SQL keywords, hence the quotes. ON UPDATE actions are not
    // compared.
    EXPECT_EQ(db().rows("SELECT \"from\" || ' -> ' || \"table\" || '(' || \"to\" || ')' ||"
                        " CASE WHEN on_delete = 'NO ACTION' THEN '' ELSE ' ON DELETE ' || on_delete END"
                        " FROM pragma_foreign_key_list(" + q + ") ORDER BY \"from\""),
              t.foreign_keys)
        << t.name;
    EXPECT_EQ(db().value("SELECT sql LIKE '%AUTOINCREMENT%' FROM sqlite_master WHERE name = " + q),
              t.autoincrement ? "1" : "0")
        << t.name;
  }
}

TEST_F(Schema, CascadesAndMissingForeignKeys) {
  // SQLite can leave foreign keys unenforced on a connection, so this cascade also shows that they
  // are enforced here. The profile is expected to get id 1, the id its two plages name.
  db().exec("INSERT INTO profils_journee (nom) VALUES ('p');"
            "INSERT INTO plages (profil_id, nom, type, heure_debut, heure_fin) VALUES (1, 'a', 'repas', '11:30', '12:00'),"
            " (1, 'b', 'sieste', '12:30', '14:00');");
  db().exec("DELETE FROM profils_journee WHERE id = 1");
  EXPECT_EQ(db().value("SELECT count(*) FROM plages"), "0");
  // try_exec answers SQLite's message, or an empty text when the statement went through. No
  // profile has id 42, so the row is refused instead of being left without a profile.
  EXPECT_EQ(db().try_exec("INSERT INTO plages (profil_id, nom, type, heure_debut, heure_fin)"
                          " VALUES (42, 'a', 'repas', '11:30', '12:00')"),
            "FOREIGN KEY constraint failed");

  // A child takes its ratings and reports along; daily reports have no foreign key; its moment
  // photos go with it, set aside only while this computer syncs.
  const std::string loose = child("Noé");
  // No row of cloud_credentials has been added yet, so this deletion goes the way of a computer
  // that does not sync: the photo row disappears and nothing is set aside.
  db().exec("INSERT INTO photos_moment (enfant_id, date, photo_path, created_at) VALUES (" + loose +
            ", '2024-05-01', 'photos/y.jpg', 'c');"
            "DELETE FROM enfants WHERE id = " + loose);
  // The three counts are joined as text, one digit each: photos left, children kept, photos kept.
  // "000" means that all three are 0.
  EXPECT_EQ(db().value("SELECT (SELECT count(*) FROM photos_moment) || (SELECT count(*) FROM sync_deleted_enfants) ||"
                       " (SELECT count(*) FROM sync_deleted_photos_moment)"),
            "000");
  // With this row in place the triggers set copies aside, so the same kind of deletion as above
  // must now end differently.
  db().exec("INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at)"
            " VALUES ('dropbox', 'x', 'd', 'c', 'u')");
  const std::string id = child();
  // plage_id 3 and activite_id 'A' name nothing that exists: ratings has a foreign key for the
  // child alone, so the row is accepted.
  db().exec("INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value) VALUES (" + id +
            ", '2024-05-02', 3, 'A', 'LOVED');"
            "INSERT INTO reports (enfant_id, period_start, period_end, mode, file_path, theme_used,"
            " sections_enabled_json) VALUES (" + id + ", 'a', 'b', 'mois', 'f', 't', '{}');"
            "INSERT INTO comptes_rendus_jour (enfant_id, date, created_at, updated_at) VALUES (" + id +
            ", '2024-05-02', 'c', 'u');"
            "INSERT INTO photos_moment (enfant_id, date, photo_path, created_at) VALUES (" + id +
            ", '2024-05-02', 'photos/x.jpg', 'c');");
  db().exec("DELETE FROM enfants WHERE id = " + id);
  // In the order ratings, reports, daily reports, moment photos, "0010" says that the daily report
  // alone outlives its child. The first two go through ON DELETE CASCADE; the photos have no
  // foreign key and go by a trigger.
  EXPECT_EQ(db().value("SELECT (SELECT count(*) FROM ratings) || (SELECT count(*) FROM reports) ||"
                       " (SELECT count(*) FROM comptes_rendus_jour) || (SELECT count(*) FROM photos_moment)"),
            "0010");
  // The kept row still names the deleted child and the path of the photo, and kept_at has been
  // filled in. The first child had id 1, so this one is 2 and the text is "2 photos/x.jpg 1".
  EXPECT_EQ(db().value("SELECT enfant_id || ' ' || photo_path || ' ' || (kept_at IS NOT NULL) FROM sync_deleted_photos_moment"),
            id + " photos/x.jpg 1");
  // The daily report stays (no foreign key): the repositories delete it first, and it is kept then.
  EXPECT_EQ(db().value("SELECT (SELECT count(*) FROM sync_deleted_enfants) || (SELECT count(*) FROM sync_deleted_ratings) ||"
                       " (SELECT count(*) FROM sync_deleted_comptes_rendus)"),
            "110");
  // Deleting the report itself is what fires its trigger: the count of kept reports goes from 0 to
  // 1, though the child it belonged to is already gone.
  db().exec("DELETE FROM comptes_rendus_jour");
  EXPECT_EQ(db().value("SELECT count(*) FROM sync_deleted_comptes_rendus"), "1");
  db().exec("DELETE FROM cloud_credentials");

  // Activities and material take their links along; evaluations and plans stay.
  activity("A1");
  // In an empty table the two materials get ids 1 and 2, which the mapping rows name. 'dessin' is
  // not inserted here: it has to come from the migrations, or the foreign key of the link would
  // refuse the row.
  db().exec("INSERT INTO materiel (nom, date_creation) VALUES ('balle', 'd'), ('cubes', 'd');"
            "INSERT INTO activite_materiel_mapping VALUES ('A1', 1), ('A1', 2);"
            "INSERT INTO activite_categorie_materiel_mapping (activite_id, categorie_id) VALUES ('A1', 'dessin');"
            "INSERT INTO evaluations (activite_id, date, evaluation, date_evaluation) VALUES ('A1', 'd', 'bien', 'd');");
  EXPECT_EQ(db().value("SELECT est_obligatoire FROM activite_categorie_materiel_mapping"), "1");
  db().exec("DELETE FROM materiel WHERE id = 2");
  EXPECT_EQ(db().value("SELECT count(*) FROM activite_materiel_mapping"), "1");
  // Refused because the link of A1 names 'dessin' and this foreign key has no ON DELETE action;
  // the material deleted above, by contrast, took its link along.
  EXPECT_EQ(db().try_exec("DELETE FROM categories_materiel WHERE id = 'dessin'"), "FOREIGN KEY constraint failed");
  // No link names 'fam_creatif'; what holds it is the table's reference to itself, the parent_id
  // of the categories below it.
  EXPECT_EQ(db().try_exec("DELETE FROM categories_materiel WHERE id = 'fam_creatif'"), "FOREIGN KEY constraint failed");
  db().exec("DELETE FROM activites WHERE id = 'A1'");
  EXPECT_EQ(db().value("SELECT (SELECT count(*) FROM activite_materiel_mapping) ||"
                       " (SELECT count(*) FROM activite_categorie_materiel_mapping) || (SELECT count(*) FROM evaluations)"),
            "001");
}

TEST_F(Schema, ChecksAndUniqueConstraints) {
  const std::string id = child();
  // Child and date are fixed while slot and value vary, so two calls with one slot collide on
  // UNIQUE(enfant_id,planning_date,plage_id), and a call with a new slot can only be refused for
  // its value.
  auto rating = [&](const std::string& slot, const std::string& value) {
    return db().try_exec("INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value) VALUES (" + id +
                         ", '2024-05-02', " + slot + ", 'A', '" + value + "')");
  };
  EXPECT_EQ(rating("1", "OK"), "");
  EXPECT_EQ(rating("2", "PASSED"), "");
  EXPECT_EQ(rating("1", "LOVED"), "UNIQUE constraint failed: ratings.enfant_id, ratings.planning_date, ratings.plage_id");
  // Slot 3 is free, so the refusal is about the value: the check tells 'loved' from 'LOVED'. Only
  // the first 24 characters are compared, the length of the fixed words "CHECK constraint
  // failed:", since the text after them depends on how the constraint is declared.
  EXPECT_EQ(rating("3", "loved").substr(0, 24), "CHECK constraint failed:");
  // The rows were inserted without created_at, so this looks at the default datetime('now'), which
  // has a form like "2024-05-02 09:30:00". GLOB has to match the whole value, and the star stands
  // for the minutes and seconds after the first colon.
  EXPECT_EQ(db().value("SELECT created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:*' FROM ratings"
                       " LIMIT 1"),
            "1");

  struct Case {
    std::string sql;
    bool accepted;
  };
  // The cases share one database and run in order, so some depend on those before: the second
  // daily report is refused because the first has taken child 1 and date 'd'. A resolution may be
  // NULL but not an unknown word. INSERT OR IGNORE counts as accepted, since it raises no error
  // even though it adds no row.
  const Case cases[] = {
      {"INSERT INTO reports (enfant_id, period_start, period_end, mode, file_path, theme_used, sections_enabled_json)"
       " VALUES (" + id + ", 'a', 'b', 'semaine', 'f', 't', '{}')", true},
      {"INSERT INTO reports (enfant_id, period_start, period_end, mode, file_path, theme_used, sections_enabled_json)"
       " VALUES (" + id + ", 'a', 'b', 'annee', 'f', 't', '{}')", false},
      {"INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)"
       " VALUES ('enfants', 'x', 'delete', '{}', 'a', 'b')", true},
      {"INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)"
       " VALUES ('enfants', 'x', 'upsert', '{}', 'a', 'b')", false},
      {"INSERT INTO sync_conflicts (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at,"
       " remote_updated_at, detected_at, resolution) VALUES ('t', 'r', '{}', '{}', 'a', 'b', 'c', NULL)", true},
      {"INSERT INTO sync_conflicts (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at,"
       " remote_updated_at, detected_at, resolution) VALUES ('t', 'r', '{}', '{}', 'a', 'b', 'c', 'remote')", true},
      {"INSERT INTO sync_conflicts (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at,"
       " remote_updated_at, detected_at, resolution) VALUES ('t', 'r', '{}', '{}', 'a', 'b', 'c', 'both')", false},
      {"INSERT INTO sync_conflicts (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at,"
       " remote_updated_at, detected_at, remote_op) VALUES ('t', 'r', '{}', '{}', 'a', 'b', 'c', 'delete')", true},
      {"INSERT INTO sync_conflicts (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at,"
       " remote_updated_at, detected_at, remote_op) VALUES ('t', 'r', '{}', '{}', 'a', 'b', 'c', 'upsert')", false},
      {"INSERT INTO comptes_rendus_jour (enfant_id, date, created_at, updated_at) VALUES (1, 'd', 'c', 'u')", true},
      {"INSERT INTO comptes_rendus_jour (enfant_id, date, created_at, updated_at) VALUES (1, 'd', 'c2', 'u2')", false},
      {"INSERT INTO themes_materiel (id, label, color, emoji, date_creation) VALUES ('nature', 'n', 'c', 'e', 'd')",
       false},
      {"INSERT OR IGNORE INTO themes_materiel (id, label, color, emoji, date_creation)"
       " VALUES ('nature', 'n', 'c', 'e', 'd')", true},
  };
  // An empty answer means the statement was accepted, so only the outcome is compared and not
  // which constraint refused it. The SQL is printed on failure because the cases carry no names.
  for (const auto& c : cases) EXPECT_EQ(db().try_exec(c.sql).empty(), c.accepted) << c.sql;
  // The ignored insert carried the label 'n'; finding "nature" shows that the row from the
  // migrations was left as it was.
  EXPECT_EQ(db().value("SELECT label FROM themes_materiel WHERE id = 'nature'"), "nature");
}

TEST_F(Schema, IdsAndDefaultsOfExistingRows) {
  // AUTOINCREMENT ids are never reused; profil_am's plain key is.
  child("a");
  const std::string second = child("b");
  db().exec("DELETE FROM enfants WHERE id = " + second);
  // Ids 1 and 2 were given out and 2 was deleted. AUTOINCREMENT remembers the 2 in
  // sqlite_sequence, so the next id is 3; a plain INTEGER PRIMARY KEY would take the largest
  // remaining id plus one, which is 2 again.
  EXPECT_EQ(child("c"), "3");
  db().exec("INSERT INTO profil_am (id, prenom) VALUES (1, 'x'); DELETE FROM profil_am;"
            " INSERT INTO profil_am (prenom) VALUES ('y')");
  EXPECT_EQ(db().value("SELECT id FROM profil_am"), "1");
}

// Rows present before a column-adding migration get the column's default.
TEST(SchemaDefaults, ColumnsAddedToExistingRows) {
  TempDir dir;
  Db db(dir.path() / "mirabou.db");
  // Stopping after 2 migrations gives the two tables in an early form, and the rows put in now
  // live through the later column additions. The further stops, at 9 and 14, do the same for
  // tables that came later.
  run_migrations(db.get(), first_migrations(2));
  db.exec("INSERT INTO profil_am (id, prenom) VALUES (1, 'Anne');"
          "INSERT INTO enfants (prenom, date_creation) VALUES ('Léa', 'd');");
  // run_migrations goes on from what the file already records, so growing prefixes of the list can
  // be run one after another on one database.
  run_migrations(db.get(), first_migrations(9));
  db.exec("INSERT INTO materiel (nom, date_creation) VALUES ('balle', 'd');");
  run_migrations(db.get(), first_migrations(14));
  db.exec("INSERT INTO activites (id, titre, theme_principal, age_min_mois, age_max_mois, duree_min_min,"
          " duree_max_min, lieu, date_creation) VALUES ('A', 't', 'nature', 0, 36, 5, 10, 'x', 'd')");
  run_migrations(db.get(), migration_list());
  // The columns of a row come back joined with "|", and an SQL null as NULL. The row was inserted
  // with only an id and a prenom, so 3, fr, aujourdhui and 1 are all defaults.
  EXPECT_EQ(db.value("SELECT capacite_accueil, langue, demarrer_par, notifier_changements FROM profil_am"),
            "3|fr|aujourdhui|1");
  EXPECT_EQ(db.value("SELECT est_archive, autorisation_photos, autorisation_compte_rendu, autorisation_sortie,"
                     " genre, demi_journees_json, parent1_nom FROM enfants"),
            "0|0|0|0|NULL|NULL|NULL");
  EXPECT_EQ(db.value("SELECT categories_json FROM materiel"), "NULL");
  EXPECT_EQ(db.value("SELECT saison_debut, saison_fin, fete_id FROM activites"), "NULL|NULL|NULL");
}

// A restore refuses any file whose schema differs from a fresh one after migrating: so a file of
// any earlier version must migrate to exactly the fresh schema, SQL texts included.
TEST(SchemaShape, EveryEarlierVersionMigratesToTheFreshSchema) {
  const SchemaShape fresh = fresh_schema_shape(migration_list());
  // Guards against an empty or partial shape, with which the comparisons below could agree without
  // having compared much. The limits are lower bounds and not exact counts, so a migration that
  // adds tables does not upset them.
  ASSERT_GT(fresh.objects.size(), 30u);
  ASSERT_GT(fresh.columns.size(), 200u);
  // Runs from 1 to one less than the length of the list, so for 32 migrations from 1 to 31; the
  // full list would only compare the fresh schema with itself.
  for (std::size_t n = 1; n < migration_list().size(); ++n) {
    TempDir dir;
    Db db(dir.path() / "mirabou.db");
    // Two calls on one file: the first makes a database as an earlier version had it, the second
    // brings it up to date, as a restore does with an older backup.
    run_migrations(db.get(), first_migrations(n));
    run_migrations(db.get(), migration_list());
    EXPECT_EQ(schema_difference(db.get(), fresh), std::nullopt) << "from " << n << " migrations";
    EXPECT_TRUE(schema_shape(db.get()) == fresh) << "from " << n << " migrations";
  }
  TempDir dir;
  Db db(dir.path() / "mirabou.db");
  // The bookkeeping table as an earlier runner wrote it: one line, other white space.
  db.exec("CREATE TABLE _schema_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL,"
          " installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL,"
          " checksum BLOB NOT NULL, execution_time BIGINT NOT NULL)");
  // The runner finds the bookkeeping table already there and goes on with it, so the CREATE text
  // stays as written above. The comparison has to see past line breaks and spacing, or a file from
  // such a runner would be refused on restore.
  run_migrations(db.get(), migration_list());
  EXPECT_EQ(schema_difference(db.get(), fresh), std::nullopt) << "written otherwise, the same table";
  // ANALYZE adds SQLite's own table sqlite_stat1 to the catalogue. It holds figures for the query
  // planner and is no object of the program, so it must not count as a difference.
  db.exec("ANALYZE");
  EXPECT_EQ(schema_difference(db.get(), fresh), std::nullopt) << "statistics are no schema";
  // The counterpart of the checks above: one column too many has to be reported. Its name holds a
  // real tab, so being lenient about white space in the SQL text must not hide such a column.
  db.exec("ALTER TABLE rituels ADD COLUMN \"tab\tname\" TEXT");
  EXPECT_NE(schema_difference(db.get(), fresh), std::nullopt);
}

}  // namespace
}  // namespace mb::test
