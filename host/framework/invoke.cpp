#include "invoke.hpp"

#include "capabilities.hpp"
#include "commands/command_table.hpp"

namespace mb {

void Invoker::dispatch(Call call) const {
  constexpr std::string_view prefix = "plugin:";
  const std::string_view name = call.name;
  if (name.substr(0, prefix.size()) != prefix) {
    if (!invoke_handler(call)) call.reply.reject(not_found_text(call.name));
    return;
  }
  // Grants are checked before any plugin code runs.
  if (!is_granted(name, call.window)) {
    call.reply.reject(not_allowed_text(name));
    return;
  }
  const auto bar = name.find('|');
  Plugin* plugin = bar == std::string_view::npos ? nullptr
                                                 : plugins_.find(name.substr(prefix.size(), bar - prefix.size()));
  if (!plugin) {
    call.reply.reject(not_found_text(call.name));
    return;
  }
  const std::string command(name.substr(bar + 1));
  plugin->handle(command, std::move(call));
}

}  // namespace mb
