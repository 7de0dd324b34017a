#pragma once
// File-access scopes: which paths the file commands, the opener and the photo route may touch.
// Every path is normalised first (".", "..", repeated separators, symbolic links of the parts that
// exist) and then compared by whole components, so "photos-evil/x" never passes for "photos/x".
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/platform/app_dirs.hpp"

namespace mb {

namespace fs = std::filesystem;

// How far an entry reaches from its root.
enum class Reach {
  Exact,     // the root itself
  Children,  // the root's direct entries (not the root)
  Below,     // everything below the root, at any depth (not the root)
};

struct ScopeEntry {
  fs::path root;  // normalised, absolute
  Reach reach = Reach::Exact;
  bool operator==(const ScopeEntry&) const = default;
};

// What to do with a symbolic link in the last component: follow it (reading, writing) or keep
// the link itself (removing it must not remove what it points to).
enum class LastLink { Follow, Keep };

// The absolute, normalised form of `raw`, or nothing when it cannot be normalised (relative,
// empty, holding a NUL, a link loop, a part that cannot be inspected).
std::optional<fs::path> normalize_path(std::string_view raw, LastLink last = LastLink::Follow);

// `path` must be normalised.
bool entry_matches(const ScopeEntry& entry, const fs::path& path);

// True when `inner` is `outer` or lies below it (both normalised).
bool is_within(const fs::path& inner, const fs::path& outer);

// Allow and deny lists; a matching deny entry wins. Safe to use from any thread.
class PathScope {
 public:
  void allow(ScopeEntry entry);
  void deny(ScopeEntry entry);
  // Readable where allowed, but never written, replaced or removed (the live database files).
  void protect(ScopeEntry entry);
  // `path` must be normalised.
  bool allows(const fs::path& path) const;
  // True when a denied root lies at or below `path` (a recursive removal would reach it).
  // True when a denied or protected root lies at or below `path` (a recursive removal would reach it).
  bool denies_within(const fs::path& path) const;
  // `path` must be normalised: allowed and not protected.
  bool allows_change(const fs::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<ScopeEntry> allow_;
  std::vector<ScopeEntry> deny_;
  std::vector<ScopeEntry> protect_;
};

// The scopes of one process: `fs` (file commands and the opener's paths) and `assets` (the photo
// route). Files and folders the user picks in the dialogs reach both, and are kept across runs.
class FileScopes {
 public:
  PathScope fs;
  PathScope assets;

  // Adds picked entries to both scopes, then tells the listener the whole list of picks.
  void add_picks(const std::vector<ScopeEntry>& entries);
  std::vector<ScopeEntry> picks() const;
  void set_pick_listener(std::function<void(const std::vector<ScopeEntry>&)> listener);

 private:
  mutable std::mutex mutex_;
  std::vector<ScopeEntry> picks_;
  std::function<void(const std::vector<ScopeEntry>&)> listener_;
};

// The fixed scopes: fs allows the local and roaming app-data folders (themselves and below) and
// everything below the desktop, documents and downloads folders; assets allow everything below
// the "photos" folder of the local app-data folder.
void apply_default_scopes(FileScopes& scopes, const AppDirs& dirs);

// Entries for a picked file or folder (a folder: itself plus its entries, or all below it).
std::vector<ScopeEntry> file_pick(const fs::path& normalized);
std::vector<ScopeEntry> folder_pick(const fs::path& normalized, bool recursive);

}  // namespace mb
