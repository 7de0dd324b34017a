#pragma once
// Grants: which plugin commands a window may call. Fixed at build time.
#include <string>
#include <string_view>
#include <vector>

namespace mb {

struct Grant {
  std::string command;  // "plugin:<plugin>|<command>"
  std::string window;   // window label pattern
};

const std::vector<Grant>& grant_table();

// True when `window` holds a grant for the full plugin command name.
bool is_granted(std::string_view command, std::string_view window);

// The refusal text for a call that holds no grant.
std::string not_allowed_text(std::string_view command);

}  // namespace mb
