#include "download_names.hpp"

#include <sys/stat.h>

#include <string>

namespace mb {

std::string safe_download_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (unsigned char c : suggested)
    if (c >= 0x20 && c != 0x7f) name += static_cast<char>(c);
  name.erase(0, name.find_first_not_of(". "));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "download" : name;
}

std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested) {
  const std::string name = safe_download_name(suggested);
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  auto taken = [](const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;  // a dangling link counts as taken too
  };
  std::filesystem::path candidate = folder / name;
  for (int n = 1; taken(candidate); ++n) candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
  return candidate;
}

}  // namespace mb
