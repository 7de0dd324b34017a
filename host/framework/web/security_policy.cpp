/*
 * Builds the content security policy as one header value. The connect-src sources are gathered
 * first, from 'self', the build's origins and the caller's extras, and then placed in a fixed
 * table of directives that is joined into text.
 */
#include "framework/web/security_policy.hpp"

#include "build_settings.hpp"
#include <algorithm>
#include <sstream>
#include <utility>


namespace mb {

std::vector<std::string> build_connect_origins() {
  std::vector<std::string> out;
  // Extraction skips runs of white space, so a setting with no words gives an empty list.
  std::stringstream in(MB_CONNECT_ORIGINS);  // space-separated
  std::string item;
  while ((in >> item))
    if (!item.empty()) out.push_back(item);
  return out;
}

std::string security_policy(const std::vector<std::string>& extra_connect) {
  // The page, its bridge and the photo route all live on the app's own origin, so 'self'
  // stands for the framework's ipc and asset origins.
  std::vector<std::string> connect = {"'self'"};
  const auto add = [&connect](const std::string& origin) {
    // A repeated origin keeps its first position, so the build's order wins over that of the
    // extras.
    if (std::find(connect.begin(), connect.end(), origin) == connect.end()) connect.push_back(origin);
  };
  for (auto& o : build_connect_origins()) add(o);
  for (auto& o : extra_connect) add(o);

  const std::vector<std::pair<std::string, std::vector<std::string>>> directives = {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:", "blob:", "https:"}},
      {"font-src", {"'self'", "data:"}},
      {"connect-src", connect},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
      {"form-action", {"'self'"}},
      {"worker-src", {"'self'", "blob:"}},
      {"manifest-src", {"'self'"}},
  };
  std::string policy;
  for (const auto& [name, sources] : directives) {
    // The separator goes before each directive but the first, giving "default-src 'self';
    // script-src 'self' 'wasm-unsafe-eval'; ..." with no trailing semicolon.
    if (!policy.empty()) policy += "; ";
    policy += name;
    for (const auto& s : sources) policy += " " + s;
  }
  return policy;
}

}  // namespace mb
