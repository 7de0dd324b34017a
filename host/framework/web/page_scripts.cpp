/*
 * Assembles the script text injected into pages and checks the key that marks messages from the
 * window's transport. The key is written into the transport script here and stripped from each
 * accepted message by message_for_key.
 */
#include "framework/web/page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace mb::embedded {
std::string_view script(std::string_view name);
}

namespace mb {

std::string window_ipc_script(std::string_view frame_key) {
  constexpr std::string_view placeholder = "__MB_FRAME_KEY__";
  std::string script(embedded::script("ipc_window.js"));
  if (const auto at = script.find(placeholder); at != std::string::npos)
    script.replace(at, placeholder.size(), frame_key);
  return script;
}

std::optional<std::string_view> message_for_key(std::string_view message, std::string_view frame_key) {
  // Every string starts with an empty key, so without the first test an unset key would accept any
  // message.
  if (frame_key.empty() || !message.starts_with(frame_key)) return std::nullopt;
  return message.substr(frame_key.size());
}

std::string page_scripts(std::string_view ipc_script, std::string_view maker_origin) {
  // A JSON string is a valid script literal, so the origin cannot break out of it.
  std::string out = "Object.defineProperty(window, '__MIRABOU_MAKER_ORIGIN__', { value: ";
  out += nlohmann::json(std::string(maker_origin)).dump();
  // The brace opens a block shared by ipc_common.js and the transport: the transport sees the let
  // and const names of the former, and page code does not.
  out += ", writable: false, configurable: false });\n{\n";
  out += embedded::script("ipc_common.js");
  out += "\n";
  out += ipc_script;
  out += "\n}\n";
  out += embedded::script("dialog.js");
  out += "\n";
  out += embedded::script("opener.js");
  return out;
}

}  // namespace mb
