#include "page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace mb::embedded {
std::string_view script(std::string_view name);
}

namespace mb {

std::string_view window_ipc_script() { return embedded::script("ipc_window.js"); }

std::string page_scripts(std::string_view ipc_script, std::string_view maker_origin) {
  // A JSON string is a valid script literal, so the origin cannot break out of it.
  std::string out = "Object.defineProperty(window, '__MIRABOU_MAKER_ORIGIN__', { value: ";
  out += nlohmann::json(std::string(maker_origin)).dump();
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
