/*
 * Builds the ordered list of schema migrations that the runner works through. Each entry joins a
 * version number and a description to SQL text looked up by file name among the embedded files.
 * The position in the list, not the number, decides when a migration runs. The runner compares the
 * SQL's checksum with the recorded one, so the text of an entry already applied somewhere has to
 * stay byte for byte the same.
 */
#include "db/migrations.hpp"

#include <stdexcept>
#include <string_view>

namespace mb::embedded {
std::string_view migration_sql(std::string_view name);
}

namespace mb {

namespace {
// Looks the SQL up by name and copies it into the Migration, which then owns its text. A wrong
// file name throws as soon as the list is built, before any database is touched by it.
Migration entry(std::int64_t version, const char* description, const char* file) {
  const std::string_view sql = embedded::migration_sql(file);
  // A missing file would otherwise be recorded as an applied empty migration.
  if (sql.empty()) throw std::logic_error(std::string("migration file not embedded: ") + file);
  return {version, description, std::string(sql)};
}
}  // namespace

// Version 6 comes after 9: databases in the field were migrated in this order, and the
// recorded order cannot change any more. SQLite only resolves the foreign key of version 7
// to `materiel` when rows are written.
std::vector<Migration> migration_list() {
  // A new file gets 1 to 5, then 7, 8, 9, 6, 10 and onwards. One that stopped after 7 continues
  // with 8, 9 and 6, since the runner skips recorded versions wherever they stand. Each version
  // must appear once: it is the primary key of the bookkeeping table, and a second entry with
  // other SQL would be refused as modified. The description is stored with the row but not
  // compared later. Removing an entry makes every database that recorded its version fail the
  // check for unknown versions.
  return {
      entry(1, "create_settings_table", "0001_create_settings_table.sql"),
      entry(2, "create_wizard_tables", "0002_create_wizard_tables.sql"),
      entry(3, "extend_profil_am_with_settings_fields", "0003_extend_profil_am_with_settings_fields.sql"),
      entry(4, "create_profils_journee_and_plages", "0004_create_profils_journee_and_plages.sql"),
      entry(5, "extend_enfants_with_detail_columns", "0005_extend_enfants_with_detail_columns.sql"),
      entry(7, "create_activites_planning_and_mapping_tables",
            "0007_create_activites_planning_and_mapping_tables.sql"),
      entry(8, "create_evaluations_table", "0008_create_evaluations_table.sql"),
      entry(9, "create_rituels_and_regles_planning", "0009_create_rituels_and_regles_planning.sql"),
      entry(6, "create_materiel_table", "0006_create_materiel_table.sql"),
      entry(10, "create_themes_materiel_table_and_seed_defaults",
            "0010_create_themes_materiel_table_and_seed_defaults.sql"),
      entry(11, "create_ratings_table", "0011_create_ratings_table.sql"),
      entry(12, "create_reports_table_and_seed_settings", "0012_create_reports_table_and_seed_settings.sql"),
      entry(13, "create_categories_materiel_and_seed_v1", "0013_create_categories_materiel_and_seed_v1.sql"),
      entry(14, "add_categories_json_to_materiel", "0014_add_categories_json_to_materiel.sql"),
      entry(15, "align_activites_themes_to_themes_materiel_ids",
            "0015_align_activites_themes_to_themes_materiel_ids.sql"),
      entry(16, "create_activite_categorie_materiel_mapping", "0016_create_activite_categorie_materiel_mapping.sql"),
      entry(17, "create_sync_tables", "0017_create_sync_tables.sql"),
      entry(18, "add_parent_contacts_to_enfants", "0018_add_parent_contacts_to_enfants.sql"),
      entry(19, "create_comptes_rendus_jour", "0019_create_comptes_rendus_jour.sql"),
      entry(20, "enrich_comptes_rendus_jour_carnet", "0020_enrich_comptes_rendus_jour_carnet.sql"),
      entry(21, "create_sync_row_state", "0021_create_sync_row_state.sql"),
      entry(22, "regles_planning_variete_equilibre_exclure", "0022_regles_planning_variete_equilibre_exclure.sql"),
      entry(23, "enfants_genre", "0023_enfants_genre.sql"),
      entry(24, "enfants_demi_journees", "0024_enfants_demi_journees.sql"),
      entry(25, "comptes_rendus_jour_file_path", "0025_comptes_rendus_jour_file_path.sql"),
      entry(26, "photos_moment", "0026_photos_moment.sql"),
      entry(27, "activites_saison", "0027_activites_saison.sql"),
      entry(28, "sync_conflict_op_and_deferred_entries", "0028_sync_conflict_op_and_deferred_entries.sql"),
      entry(29, "sync_row_state_writer", "0029_sync_row_state_writer.sql"),
      entry(30, "sync_held_segments_and_deleted_children_rows", "0030_sync_held_segments_and_deleted_children_rows.sql"),
      entry(31, "sync_deleted_moment_photos", "0031_sync_deleted_moment_photos.sql"),
      entry(32, "sync_kept_aside_while_syncing", "0032_sync_kept_aside_while_syncing.sql"),
  };
}

}  // namespace mb
