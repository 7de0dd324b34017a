#include "host_services.hpp"

namespace mb {

void register_plugins(PluginRegistry& registry, const HostServices& services) {
  (void)registry;
  (void)services;
}

void register_program_commands(const HostServices& services) { (void)services; }

}  // namespace mb
