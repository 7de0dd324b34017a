/*
 * Turns GLib's ordered list of locale names into web language tags, dropping names that map to
 * nothing and later repeats.
 */
#include "framework/platform/languages.hpp"

#include <glib.h>

#include <algorithm>

namespace mb {

std::string locale_to_tag(const std::string& locale) {
  // Cuts codeset and modifier: "sr_RS.UTF-8@latin" leaves "sr_RS"; with neither, npos keeps the
  // whole name.
  std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

std::vector<std::string> system_languages() {
  std::vector<std::string> out;
  for (const char* const* n = g_get_language_names(); n && *n; ++n) {
    std::string tag = locale_to_tag(*n);
    if (!tag.empty() && std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(tag);
  }
  return out;
}

}  // namespace mb
