/*
 * Answers which window may call which command straight from the registry's rows, so the listed
 * grants and the check cannot drift apart.
 */
#include "framework/commands/capabilities.hpp"

#include "framework/commands/excerpt.hpp"

namespace mb {

std::vector<Grant> grant_table(const CommandRegistry& registry) {
  std::vector<Grant> grants;
  for (const auto& row : registry.granted_rows()) grants.push_back({row->name, *row->grant});
  return grants;
}

bool is_granted(const CommandRegistry& registry, std::string_view command, std::string_view window) {
  const auto row = registry.find(command);
  // An unknown name and a row without a grant both give false; the label must match whole.
  return row && row->grant && *row->grant == window;
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + excerpt(command) + " not allowed by ACL";
}

}  // namespace mb
