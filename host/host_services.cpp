#include "host_services.hpp"

#include "ai/ai_commands.hpp"

namespace mb {

void register_plugins(PluginRegistry& registry, const HostServices& services) {
  (void)registry;
  (void)services;
}

void register_program_commands(const HostServices& services) {
  (void)services;
  ai::register_ai_commands(ai::default_ai_service());
}

}  // namespace mb
