/*
 * Owns the plugins in a vector searched front to back, so of two with the same name find returns
 * the one added first.
 */
#include "plugin.hpp"

namespace mb {

void PluginRegistry::add(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

Plugin* PluginRegistry::find(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

std::vector<std::string> PluginRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& p : plugins_) out.emplace_back(p->name());
  return out;
}

}  // namespace mb
