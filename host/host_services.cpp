#include "host_services.hpp"

#include "ai/ai_commands.hpp"
#include "db/restore.hpp"
#include "email/email_commands.hpp"
#include "keyring/keyring_commands.hpp"
#include "oauth/oauth_commands.hpp"
#include "photos/photo_commands.hpp"
#include "plugins/dialog.hpp"
#include "plugins/fs.hpp"
#include "plugins/opener.hpp"
#include "plugins/path.hpp"
#include "plugins/persisted_scope.hpp"
#include "plugins/sql.hpp"
#include "weather/weather_commands.hpp"

namespace mb {

namespace {
// The page reads the live database files (the daily copy checks that one exists) but never
// writes, replaces or removes them; the host's own restore files are out of its reach.
void protect_restore_files(FileScopes& scopes, const RestoreLayout& layout) {
  auto both = [](const fs::path& p) { return std::vector<fs::path>{p, normalize_path(p.string()).value_or(p)}; };
  for (const auto& file : live_database_files(layout))
    for (const auto& p : both(file)) scopes.fs.protect({p, Reach::Exact});
  auto private_paths = restore_private_paths(layout);
  // The host's temporary files, and the records of hidden names that the next start acts on.
  private_paths.push_back(layout.local / "tmp");
  for (const auto& path : private_paths)
    for (const auto& p : both(path)) {
      scopes.fs.deny({p, Reach::Exact});
      scopes.fs.deny({p, Reach::Below});
    }
}
}  // namespace

void register_plugins(CommandRegistry& registry, const HostServices& services) {
  make_private_folders(services.dirs);
  apply_default_scopes(*services.scopes, services.dirs);
  protect_restore_files(*services.scopes, {services.dirs.roaming, services.dirs.local});
  install_persisted_scope(*services.scopes, services.dirs);
  registry.add(path_commands(services.dirs));
  registry.add(dialog_commands(services.dialogs ? services.dialogs : unavailable_dialogs(), services.scopes));
  registry.add(fs_commands(services.scopes));
  registry.add(opener_commands(services.opener ? services.opener : gio_opener(), services.scopes));
  registry.add(sql_commands(services.dirs.roaming, services.migrations, services.dirs.local, services.database_opening,
                            services.scopes));
}

void register_program_commands(CommandRegistry& registry, const HostServices& services) {
  registry.add(keyring::commands(services.keyring));
  registry.add(email::commands(services.keyring, services.scopes));
  registry.add(ai::commands(services.ai));
  registry.add(weather::commands(services.weather));
  registry.add(oauth::commands(services.cloud));
  registry.add(photos::commands(services.dirs));
  registry.add(window_commands(services.window));
}

}  // namespace mb
