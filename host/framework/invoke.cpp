#include "invoke.hpp"

#include <glib.h>

#include "capabilities.hpp"
#include "commands/command_table.hpp"

namespace mb {

Call call_from_message(std::string_view text) {
  const json msg = json::parse(text);
  Call call;
  call.name = msg.at("cmd").get<std::string>();
  if (msg.contains("bytes")) {
    gsize len = 0;
    g_autofree guchar* decoded = g_base64_decode(msg.at("bytes").get<std::string>().c_str(), &len);
    call.bytes = std::string(reinterpret_cast<char*>(decoded), len);
  } else {
    call.args = msg.value("args", json::object());
  }
  return call;
}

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
