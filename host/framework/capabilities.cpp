/*
 * Decides whether a window may call a plugin command by searching a fixed list of grants, built on
 * first use. A pair that is not listed is refused.
 */
#include "capabilities.hpp"

namespace mb {

namespace {
std::vector<Grant> build_grants() {
  struct Row {
    const char* plugin;
    std::vector<const char*> commands;
  };
  const std::vector<Row> rows = {
      {"sql", {"load", "execute", "select", "close", "snapshot", "restore"}},
      {"fs",
       {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "remove", "write", "write_file", "copy_file"}},
      {"dialog", {"open", "save", "message"}},
      {"opener", {"open_url", "open_path", "reveal_item_in_dir"}},
      {"path", {"resolve_directory", "join"}},
  };
  std::vector<Grant> grants;
  // Row "fs" with "mkdir" becomes "plugin:fs|mkdir", granted to "main".
  for (const auto& row : rows)
    for (const char* c : row.commands)
      grants.push_back({std::string("plugin:") + row.plugin + "|" + c, "main"});
  return grants;
}
}  // namespace

const std::vector<Grant>& grant_table() {
  // Initialized once, even when several threads arrive together, so the returned reference stays
  // valid.
  static const std::vector<Grant> grants = build_grants();
  return grants;
}

// Both strings are compared whole, with no wildcards.
bool is_granted(std::string_view command, std::string_view window) {
  for (const auto& g : grant_table())
    if (g.command == command && g.window == window) return true;
  return false;
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace mb
