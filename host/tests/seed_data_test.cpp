// Rows written by the migrations, and migration 15's rewriting of activity themes.
#include "sql_support.hpp"

namespace mb::test {
namespace {

// Each test starts from a new database file on which the whole migration list has run. The
// expected rows are therefore the state after the last migration, so a later migration that alters
// a seeded row or adds a column to a seeded table can change them.
class Seeds : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<Db>(dir_.path() / "mirabou.db");
    run_migrations(db_->get(), migration_list());
  }
  Db& db() { return *db_; }
  // Declared before db_ on purpose: members are destroyed in reverse order, so the connection goes
  // before the folder that holds its file.
  TempDir dir_;
  std::unique_ptr<Db> db_;
};

// SELECT * pins the number and order of the columns as well as their values, and the one-element
// vector means the table holds exactly one row.
TEST_F(Seeds, PlanningRulesRowOne) {
  EXPECT_EQ(db().rows("SELECT * FROM regles_planning"),
            std::vector<std::string>{"1|2|3|2|3|3|1|0|1|1|mixte|moyenne|1|1"});
}

TEST_F(Seeds, BuiltInMaterialThemes) {
  // The parentheses around the vector are needed: without them the preprocessor would take the
  // commas between the braces as separators of macro arguments.
  EXPECT_EQ(db().rows("SELECT ordre, id, label, color, emoji, est_personnel FROM themes_materiel ORDER BY ordre"),
            (std::vector<std::string>{
                "1|motricite_globale|motricité globale|#7BAE7F|🏃|0", "2|motricite_fine|motricité fine|#F2C94C|✋|0",
                "3|langage|langage|#2E5C8A|💬|0", "4|sensoriel|sensoriel|#C084FC|👀|0",
                "5|jeu_symbolique|jeu symbolique|#F472B6|🧸|0", "6|creatif|créatif|#E8804A|🎨|0",
                "7|musical|musical|#818CF8|🎵|0", "8|logique|logique|#06B6D4|🧩|0", "9|nature|nature|#059669|🌳|0"}));
  // SQLite's datetime('now'): UTC date and time separated by a space.
  EXPECT_EQ(db().value("SELECT count(*) FROM themes_materiel WHERE date_creation = datetime(date_creation)"
                       " AND length(date_creation) = 19"),
            "9");
}

TEST_F(Seeds, ReportSettings) {
  // No WHERE clause, so a setting seeded in addition fails the test. Ordering by rowid also pins
  // the order of insertion, and the JSON value is compared as text, where key order and spacing
  // count.
  EXPECT_EQ(db().rows("SELECT key, value FROM settings ORDER BY rowid"),
            (std::vector<std::string>{
                "report.theme_default|doux-pastel",
                "report.message_fin|Merci d'avoir confié votre enfant à mes soins. Chaque semaine est une nouvelle "
                "aventure que nous partageons. N'hésitez pas à m'écrire ou m'appeler pour échanger sur tout ce qui "
                "vous intéresse dans ce compte-rendu.",
                R"(report.sections_enabled_json|{"equilibre":true,"temps_forts":true,"preferences":true,"a_venir":true})",
                "report.include_photos_default|true", "report.accent_moderne|terracotta"}));
}

TEST_F(Seeds, MaterialCategoryTree) {
  // Families are the rows without a parent. Sorting on ordre as a number puts 10 after 9. The next
  // query then lists each family's children through a subquery sorted by ordre, which gives
  // group_concat its order.
  EXPECT_EQ(db().rows("SELECT ordre, id, label, emoji FROM categories_materiel WHERE est_famille = 1 AND parent_id IS NULL"
                      " ORDER BY ordre"),
            (std::vector<std::string>{"1|fam_motricite_globale|motricité globale|🏃",
                                      "2|fam_motricite_fine|motricité fine|✋", "3|fam_sensoriel|sensoriel|👀",
                                      "4|fam_vie_pratique|vie pratique|🧹", "5|fam_langage|langage|💬",
                                      "6|fam_math_logique|mathématiques et logique|🧩", "7|fam_creatif|créatif|🎨",
                                      "8|fam_musical|musical|🎵", "9|fam_jeu_symbolique|jeu symbolique|🧸",
                                      "10|fam_nature|nature, sciences, repos|🌳"}));
  // The categories of each family, by ordre (1, 2, … within the family).
  EXPECT_EQ(
      db().rows("SELECT f.id || ' ' || (SELECT group_concat(c.id, ' ') FROM (SELECT id FROM categories_materiel"
                "   WHERE parent_id = f.id ORDER BY ordre) c)"
                " FROM categories_materiel f WHERE f.est_famille = 1 ORDER BY f.ordre"),
      (std::vector<std::string>{
          "fam_motricite_globale plans_inclines_rampes triangle_pikler cubes_modules_mousse tunnels_popup "
          "parcours_moteurs ballons_balles_sensorielles porteurs_trotteurs cordes_batons_anneaux",
          "fam_motricite_fine pinces_pincettes transvasements_solides transvasements_liquides visser_devisser "
          "cadenas_serrures_verrous boutonnage_lacage tri_couleur_forme_taille enfilage_perles",
          "fam_sensoriel cylindres_solides_geometriques boites_sons_clochettes bouteilles_sensorielles "
          "tissus_textures_toucher decouverte_olfactive_gustative table_lumineuse_transparents bacs_sensoriels "
          "miroirs_coins_reflexion",
          "fam_vie_pratique soin_de_soi soin_environnement preparation_repas habillage_chaussage mise_du_couvert "
          "plier_le_linge",
          "fam_langage cartes_nomenclatures cartes_classification imagiers_flashcards livres_albums "
          "marionnettes_raconte_tapis supports_alphabetiques comptines_supports_oral",
          "fam_math_logique barres_numeriques perles_dorees puzzles_encastrement suites_logiques_patterns "
          "formes_solides_geometriques bouliers_premiers_chiffres premiers_jeux_societe",
          "fam_creatif dessin peinture collage_materiaux_recuperes modelage loose_parts empreintes_tampons "
          "ardoises_tableaux",
          "fam_musical petites_percussions melodiques instruments_vent_doux livres_sonores instruments_ambiance",
          "fam_jeu_symbolique cuisine_imitation dinette_aliments_factices marchande_caisse poupees_soins "
          "mallettes_professions vehicules_tapis_routiers petits_mondes_figurines",
          "fam_nature coin_nature nomenclatures_animaux_plantes observation_loupe_miroir experiences_eau_air_lumiere "
          "sable_boue_exterieur jardinage saisons_meteo coin_calin_repos"}));
  // For each category the inner count is the number of siblings whose ordre is at most its own. It
  // equals ordre for all of a family only when the values run 1, 2, 3… without gap or duplicate:
  // with 1, 2, 4 the last has a count of 3, and with 1, 2, 2 the last two have 3. The sum counts
  // the matches, so 71|71 means that all 71 categories pass.
  EXPECT_EQ(db().value("SELECT count(*), sum(ordre = (SELECT count(*) FROM categories_materiel p WHERE"
                       " p.parent_id = c.parent_id AND p.ordre <= c.ordre)) FROM categories_materiel c"
                       " WHERE est_famille = 0 AND emoji = '📦' AND est_personnel = 0"),
            "71|71");
  // One row in full, since the checks above read no category's label. Its ordre is 2 because it
  // comes second in its family's list.
  EXPECT_EQ(db().value("SELECT id, parent_id, est_famille, label, emoji, ordre, est_personnel FROM categories_materiel"
                       " WHERE id = 'triangle_pikler'"),
            "triangle_pikler|fam_motricite_globale|0|triangle de Pikler / arches d'escalade|📦|2|0");
  // Labels with accents, slashes or parentheses, which cannot be derived from the ids. The answer
  // follows the alphabetical order of the ids, not the order of the IN list.
  EXPECT_EQ(db().rows("SELECT label FROM categories_materiel WHERE id IN ('soin_environnement', 'instruments_ambiance',"
                      " 'experiences_eau_air_lumiere') ORDER BY id"),
            (std::vector<std::string>{"expériences eau / air / lumière", "bâtons de pluie et instruments d'ambiance",
                                      "soin de l'environnement (balai, éponge)"}));
}

TEST_F(Seeds, SeedsNeverOverwrite) {
  // Running the seeding texts again (as after a lost bookkeeping row) keeps what the user changed.
  db().exec("UPDATE settings SET value = 'mine' WHERE key = 'report.theme_default';"
            "UPDATE themes_materiel SET label = 'à moi' WHERE id = 'nature';"
            "UPDATE regles_planning SET activites_min = 1;"
            "DELETE FROM _schema_migrations WHERE version IN (9, 10, 12, 13);");
  // With their bookkeeping rows gone, these four migrations count as not applied and run again
  // over tables that are already filled, so their texts must accept existing rows without failing
  // or replacing them.
  run_migrations(db().get(), migration_list());
  // In SQL, joining text with NULL gives NULL, so a row that had vanished would fail the
  // comparison just as an overwritten one would.
  EXPECT_EQ(db().value("SELECT (SELECT value FROM settings WHERE key = 'report.theme_default') || '/' ||"
                       " (SELECT label FROM themes_materiel WHERE id = 'nature') || '/' ||"
                       " (SELECT activites_min FROM regles_planning)"),
            "mine/à moi/1");
}

// Activities written between migrations 14 and 15, as a catalogue of an earlier build did.
TEST(ThemeRewriting, ActivitiesOfEarlierCatalogues) {
  struct Case {
    const char* principal;
    const char* secondary;  // nullptr: NULL
    const char* principal_after;
    const char* secondary_after;
  };
  // A secondary theme is dropped when it becomes equal to the new principal or repeats an earlier
  // one, and the rest keep the order of their first appearance. In the fourth case five entries
  // give four, because the second "Calme" would repeat sensoriel. Text that is not JSON is kept
  // byte for byte.
  const Case cases[] = {
      {"Équilibre", R"(["Motricité globale","Coordination","Calme"])", "motricite_globale", R"(["sensoriel"])"},
      {"Musical", R"(["Langage","langage"])", "musical", R"(["langage"])"},
      {"Langage", R"(["Langage"])", "langage", "[]"},
      {"nature", R"(["Écoute","Calme","Premiers apprentissages","Émotions","Calme"])", "nature",
       R"(["musical","sensoriel","logique","jeu_symbolique"])"},
      {"Cohésion", "[]", "langage", "[]"},
      {"logique", nullptr, "logique", nullptr},
      {"creatif", "pas du json", "creatif", "pas du json"},
      // Already clean rows are left as they are.
      {"motricite_fine", R"(["sensoriel","nature"])", "motricite_fine", R"(["sensoriel","nature"])"},
  };
  TempDir dir;
  Db db(dir.path() / "mirabou.db");
  // Stops just before the rewriting, so that rows with the old theme names can be inserted for
  // migration 15 to find.
  run_migrations(db.get(), first_migrations(14));
  int n = 0;
  for (const auto& c : cases) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(),
                                 "INSERT INTO activites (id, titre, theme_principal, themes_secondaires_json,"
                                 " age_min_mois, age_max_mois, duree_min_min, duree_max_min, lieu, date_creation)"
                                 " VALUES (?1, 't', ?2, ?3, 0, 36, 5, 10, 'interieur', 'd')",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    const std::string id = "A" + std::to_string(n++);
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    // The literals in cases outlive the statement, so SQLite may read them in place; the id is a
    // local string and is copied instead.
    sqlite3_bind_text(stmt, 2, c.principal, -1, SQLITE_STATIC);
    // A parameter left unbound is NULL in SQLite, which is how the nullptr case is stored.
    if (c.secondary) sqlite3_bind_text(stmt, 3, c.secondary, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }
  run_migrations(db.get(), migration_list());
  // Insertion order, so that row i belongs to case i in the loop below.
  const auto rows = db.rows("SELECT theme_principal, themes_secondaires_json FROM activites ORDER BY rowid");
  // An ASSERT, since the loop indexes cases by row number and must not run past its end.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], std::string(cases[i].principal_after) + "|" +
                           (cases[i].secondary_after ? cases[i].secondary_after : "NULL"))
        << cases[i].principal;

  // A second pass over the rewritten rows changes nothing.
  const auto before = db.rows("SELECT * FROM activites");
  // Only this record is removed, so migration 15 runs alone, on a schema that already has the
  // later migrations.
  db.exec("DELETE FROM _schema_migrations WHERE version = 15");
  run_migrations(db.get(), migration_list());
  EXPECT_EQ(db.rows("SELECT * FROM activites"), before);
}

TEST(ThemeRewriting, UnknownThemesFailTheMigration) {
  const char* bad[][2] = {
      {"Motricite globale", nullptr},          // accent missing
      {"langage", R"(["LANGAGE"])"},           // case counts
      {"langage", R"(["nature", null])"},      // a null element
      {"langage", R"(["nature", 3])"},
  };
  // A new database for each case, so that each bad value has to fail the migration by itself.
  for (const auto& b : bad) {
    TempDir dir;
    Db db(dir.path() / "mirabou.db");
    run_migrations(db.get(), first_migrations(14));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.get(),
                       "INSERT INTO activites (id, titre, theme_principal, themes_secondaires_json, age_min_mois,"
                       " age_max_mois, duree_min_min, duree_max_min, lieu, date_creation)"
                       " VALUES ('X', 't', ?1, ?2, 0, 36, 5, 10, 'interieur', 'd')",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, b[0], -1, SQLITE_STATIC);
    if (b[1]) sqlite3_bind_text(stmt, 2, b[1], -1, SQLITE_STATIC);
    // This also catches a failed prepare: stmt would still be null, and stepping a null statement
    // returns an error code instead of SQLITE_DONE.
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    // Stays empty when nothing is thrown, and the prefix check below then fails.
    std::string error;
    try {
      run_migrations(db.get(), migration_list());
    } catch (const MigrationError& e) {
      error = e.what();
    }
    // The expected prefix is exactly 30 characters long; the detail after it is left unchecked.
    EXPECT_EQ(error.substr(0, 30), "while executing migration 15: ") << b[0] << " " << (b[1] ? b[1] : "");
    // The row must read as it was inserted, down to the space in ["nature", null], so a failed
    // migration leaves no partial rewriting. Without coalesce, a NULL list would turn the whole
    // joined value into NULL.
    EXPECT_EQ(db.value("SELECT theme_principal || coalesce(themes_secondaires_json, '') FROM activites"),
              std::string(b[0]) + (b[1] ? b[1] : ""));
  }
}

}  // namespace
}  // namespace mb::test
