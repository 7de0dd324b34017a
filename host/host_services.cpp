#include "host_services.hpp"

#include "email/email_commands.hpp"
#include "keyring/keyring_commands.hpp"

namespace mb {

void register_plugins(PluginRegistry& registry, const HostServices& services) {
  (void)registry;
  (void)services;
}

void register_program_commands(const HostServices& services) {
  (void)services;
  register_keyring_commands();
  register_email_commands();
}

}  // namespace mb
