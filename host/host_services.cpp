#include "host_services.hpp"

#include "plugins/sql.hpp"

namespace mb {

void register_plugins(PluginRegistry& registry, const HostServices& services) {
  registry.add(std::make_unique<SqlPlugin>(services.dirs.roaming, services.migrations));
}

void register_program_commands(const HostServices& services) { (void)services; }

}  // namespace mb
