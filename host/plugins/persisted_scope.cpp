#include "plugins/persisted_scope.hpp"

#include <glib.h>

#include <iostream>
#include <string>

#include "framework/commands/call.hpp"
#include "framework/platform/gref.hpp"

namespace mb {

namespace {

// File format: {"version": 1, "entries": [{"path": "/abs", "reach": "exact" | "children" | "below"}]}.
constexpr int kVersion = 1;

const char* reach_name(Reach r) {
  switch (r) {
    case Reach::Exact: return "exact";
    case Reach::Children: return "children";
    case Reach::Below: return "below";
  }
  return "exact";
}

std::optional<Reach> reach_from(const std::string& name) {
  if (name == "exact") return Reach::Exact;
  if (name == "children") return Reach::Children;
  if (name == "below") return Reach::Below;
  return std::nullopt;
}

std::vector<ScopeEntry> load(const fs::path& file) {
  std::vector<ScopeEntry> out;
  GOwned<char> text;
  gsize len = 0;
  if (!g_file_get_contents(file.c_str(), out_arg(text), &len, nullptr)) return out;  // first run: nothing saved
  try {
    const json doc = json::parse(std::string(text.get(), len));
    for (const auto& item : doc.at("entries")) {
      const std::string path = item.at("path").get<std::string>();
      const auto reach = reach_from(item.at("reach").get<std::string>());
      // Only absolute, already normal paths come back; anything else was not written by us.
      if (reach && !path.empty() && path.front() == '/' && fs::path(path) == fs::path(path).lexically_normal())
        out.push_back({fs::path(path), *reach});
    }
  } catch (const std::exception& e) {
    std::cerr << "[persisted-scope] ignoring unreadable " << file << ": " << e.what() << "\n";
    out.clear();
  }
  return out;
}

void save(const fs::path& file, const std::vector<ScopeEntry>& entries) {
  json list = json::array();
  for (const auto& e : entries) list.push_back({{"path", e.root.string()}, {"reach", reach_name(e.reach)}});
  const std::string text = json{{"version", kVersion}, {"entries", list}}.dump(2);
  g_mkdir_with_parents(file.parent_path().c_str(), 0700);
  GOwned<GError> error;
  // Written to a fresh temporary file and renamed over the old one: a crash never leaves half a list.
  if (!g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, out_arg(error)))
    std::cerr << "[persisted-scope] cannot save " << file << ": " << (error ? error->message : "") << "\n";
}

}  // namespace

void install_persisted_scope(FileScopes& scopes, const AppDirs& dirs) {
  const fs::path file = dirs.roaming / kPersistedScopeFile;
  // Denied by the path as it is now and by its normalised form, whichever a request arrives at.
  for (const fs::path& p : {file, normalize_path(file.string()).value_or(file)}) {
    scopes.fs.deny({p, Reach::Exact});
    scopes.assets.deny({p, Reach::Exact});
  }
  const auto saved = load(file);
  if (!saved.empty()) scopes.add_picks(saved);
  scopes.set_pick_listener([file](const std::vector<ScopeEntry>& picks) { save(file, picks); });
}

}  // namespace mb
