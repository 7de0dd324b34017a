#pragma once
// Grants: which plugin commands a window may call. They are the grant fields of the registered
// command rows, fixed when the program is built.
#include <string>
#include <string_view>
#include <vector>

#include "framework/commands/command_registry.hpp"

namespace mb {

struct Grant {
  std::string command;  // "plugin:<plugin>|<command>"
  std::string window;   // window label pattern
};

std::vector<Grant> grant_table(const CommandRegistry& registry);

// True when `window` holds a grant for the full plugin command name.
bool is_granted(const CommandRegistry& registry, std::string_view command, std::string_view window);

// The refusal text for a call that holds no grant.
std::string not_allowed_text(std::string_view command);

}  // namespace mb
