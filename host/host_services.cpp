#include "host_services.hpp"

#include "ai/ai_commands.hpp"
#include "db/restore.hpp"
#include "email/email_commands.hpp"
#include "keyring/keyring_commands.hpp"
#include "plugins/dialog.hpp"
#include "plugins/fs.hpp"
#include "plugins/opener.hpp"
#include "plugins/path.hpp"
#include "plugins/persisted_scope.hpp"
#include "plugins/sql.hpp"

namespace mb {

namespace {
// The page reads the live database files (the daily copy checks that one exists) but never
// writes, replaces or removes them; the host's own restore files are out of its reach.
void protect_restore_files(FileScopes& scopes, const RestoreLayout& layout) {
  auto both = [](const fs::path& p) { return std::vector<fs::path>{p, normalize_path(p.string()).value_or(p)}; };
  for (const auto& file : live_database_files(layout))
    for (const auto& p : both(file)) scopes.fs.protect({p, Reach::Exact});
  for (const auto& path : restore_private_paths(layout))
    for (const auto& p : both(path)) {
      scopes.fs.deny({p, Reach::Exact});
      scopes.fs.deny({p, Reach::Below});
    }
}
}  // namespace

void register_plugins(PluginRegistry& registry, const HostServices& services) {
  apply_default_scopes(*services.scopes, services.dirs);
  protect_restore_files(*services.scopes, {services.dirs.roaming, services.dirs.local});
  registry.add(make_path_plugin(services.dirs));
  registry.add(make_dialog_plugin(services.dialogs ? services.dialogs : unavailable_dialogs(), services.scopes));
  registry.add(make_fs_plugin(services.scopes));
  install_persisted_scope(*services.scopes, services.dirs);
  registry.add(make_persisted_scope_plugin());
  registry.add(make_opener_plugin(services.opener ? services.opener : gio_opener(), services.scopes));
  registry.add(std::make_unique<SqlPlugin>(services.dirs.roaming, services.migrations, services.dirs.local));
}

void register_program_commands(const HostServices& services) {
  (void)services;
  register_keyring_commands();
  register_email_commands();
  ai::register_ai_commands(ai::default_ai_service());
}

}  // namespace mb
