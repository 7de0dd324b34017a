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

void register_plugins(CommandRegistry& registry, const HostServices& services) {
  apply_default_scopes(*services.scopes, services.dirs);
  install_persisted_scope(*services.scopes, services.dirs);
  registry.add(path_commands(services.dirs));
  registry.add(dialog_commands(services.dialogs ? services.dialogs : unavailable_dialogs(), services.scopes));
  registry.add(fs_commands(services.scopes));
  registry.add(opener_commands(services.opener ? services.opener : gio_opener(), services.scopes));
  registry.add(sql_commands(services.dirs.roaming, services.migrations));
}

void register_program_commands(CommandRegistry& registry, const HostServices& services) {
  registry.add(keyring::commands());
  registry.add(email::commands());
  registry.add(ai::commands(services.ai));
  registry.add(weather::commands(services.weather));
}

}  // namespace mb
