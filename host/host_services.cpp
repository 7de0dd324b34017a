#include "host_services.hpp"

#include "ai/ai_commands.hpp"
#include "email/email_commands.hpp"
#include "keyring/keyring_commands.hpp"
#include "plugins/dialog.hpp"
#include "plugins/fs.hpp"
#include "plugins/opener.hpp"
#include "plugins/path.hpp"
#include "plugins/persisted_scope.hpp"
#include "plugins/sql.hpp"
#include "weather/weather_commands.hpp"

namespace mb {

void register_plugins(PluginRegistry& registry, const HostServices& services) {
  apply_default_scopes(*services.scopes, services.dirs);
  registry.add(make_path_plugin(services.dirs));
  registry.add(make_dialog_plugin(services.dialogs ? services.dialogs : unavailable_dialogs(), services.scopes));
  registry.add(make_fs_plugin(services.scopes));
  install_persisted_scope(*services.scopes, services.dirs);
  registry.add(make_persisted_scope_plugin());
  registry.add(make_opener_plugin(services.opener ? services.opener : gio_opener(), services.scopes));
  registry.add(std::make_unique<SqlPlugin>(services.dirs.roaming, services.migrations));
}

void register_program_commands(const HostServices& services) {
  (void)services;
  register_keyring_commands();
  register_email_commands();
  ai::register_ai_commands(ai::default_ai_service());
  register_weather_commands(default_weather_services());
}

}  // namespace mb
