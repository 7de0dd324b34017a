/*
 * Turns a page message into a Call and routes it by name. Names starting with "plugin:" must pass
 * the grant check before their plugin is looked up; other names go to invoke_handler, and a name
 * it does not take is rejected as not found.
 */
#include "invoke.hpp"

#include <glib.h>

#include "capabilities.hpp"
#include "commands/command_table.hpp"

namespace mb {

std::string too_deep_text() {
  return "malformed call: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

Call call_from_message(std::string_view text) {
  // The callback sees each array or object start with the number of levels around it.
  const json msg = json::parse(text.begin(), text.end(), [](int depth, json::parse_event_t event, json&) {
    const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    // The outermost value opens at depth 0, so kMaxJsonDepth nested levels pass and one more
    // throws.
    if (opens && depth >= kMaxJsonDepth) throw CommandError(too_deep_text());
    return true;
  });
  Call call;
  call.name = msg.at("cmd").get<std::string>();
  if (msg.contains("bytes")) {
    gsize len = 0;
    g_autofree guchar* decoded = g_base64_decode(msg.at("bytes").get<std::string>().c_str(), &len);
    // The length is passed along because decoded bytes may contain NUL.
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
  // "plugin:dialog|open" gives plugin "dialog" and command "open". The command is copied first,
  // because `name` views call.name and the call is moved next.
  const std::string command(name.substr(bar + 1));
  plugin->handle(command, std::move(call));
}

}  // namespace mb
