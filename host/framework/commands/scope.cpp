#include "framework/commands/scope.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

namespace mb {

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit on links followed in one lookup

void push_front_parts(std::deque<std::string>& pending, std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

std::optional<std::string> read_link(const fs::path& link) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  return target;
}

}  // namespace

// Walks the path one component at a time, the way the kernel does: a link is replaced by its
// target before the next component is read, and ".." goes to the parent of what is reached so far
// (so "link/.." is the parent of the link's target, not the folder holding the link). Parts that
// do not exist yet are kept as written; ".." after them simply drops them.
std::optional<fs::path> normalize_path(std::string_view raw, LastLink last) {
  if (raw.empty() || raw.front() != '/' || raw.find('\0') != std::string_view::npos) return std::nullopt;
  std::deque<std::string> pending;
  push_front_parts(pending, raw);
  fs::path current = "/";
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      current = current.parent_path();
      continue;
    }
    fs::path next = current / part;
    if (last == LastLink::Keep && pending.empty()) return next;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;  // cannot tell what it is
      current = std::move(next);
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      current = std::move(next);
      continue;
    }
    if (++links > kMaxLinks) return std::nullopt;
    auto target = read_link(next);
    if (!target || target->empty()) return std::nullopt;
    if (target->front() == '/') current = "/";
    push_front_parts(pending, *target);
  }
  return current;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator on the outer path
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

bool entry_matches(const ScopeEntry& entry, const fs::path& path) {
  if (entry.reach == Reach::Exact) return path == entry.root;
  if (path == entry.root || !is_within(path, entry.root)) return false;
  if (entry.reach == Reach::Below) return true;
  return path.parent_path() == entry.root;  // Children: exactly one component more
}

void PathScope::allow(ScopeEntry entry) {
  std::lock_guard lock(mutex_);
  for (const auto& e : allow_)
    if (e == entry) return;
  allow_.push_back(std::move(entry));
}

void PathScope::deny(ScopeEntry entry) {
  std::lock_guard lock(mutex_);
  deny_.push_back(std::move(entry));
}

bool PathScope::allows(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : deny_)
    if (entry_matches(e, path)) return false;
  for (const auto& e : allow_)
    if (entry_matches(e, path)) return true;
  return false;
}

void PathScope::protect(ScopeEntry entry) {
  std::lock_guard lock(mutex_);
  protect_.push_back(std::move(entry));
}

bool PathScope::denies_within(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  for (const auto* list : {&deny_, &protect_})
    for (const auto& e : *list)
      if (is_within(e.root, path)) return true;
  return false;
}

bool PathScope::allows_change(const fs::path& path) const {
  if (!allows(path)) return false;
  std::lock_guard lock(mutex_);
  for (const auto& e : protect_)
    if (entry_matches(e, path)) return false;
  return true;
}

void FileScopes::add_picks(const std::vector<ScopeEntry>& entries) {
  std::function<void(const std::vector<ScopeEntry>&)> listener;
  std::vector<ScopeEntry> all;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries) {
      fs.allow(e);
      assets.allow(e);
      bool known = false;
      for (const auto& p : picks_) known = known || p == e;
      if (!known) picks_.push_back(e);
    }
    listener = listener_;
    all = picks_;
  }
  if (listener) listener(all);
}

std::vector<ScopeEntry> FileScopes::picks() const {
  std::lock_guard lock(mutex_);
  return picks_;
}

void FileScopes::set_pick_listener(std::function<void(const std::vector<ScopeEntry>&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

namespace {
// Roots are normalised like requests, so a data folder reached through a link still matches.
fs::path root_of(const fs::path& dir) { return normalize_path(dir.string()).value_or(dir.lexically_normal()); }
}  // namespace

void apply_default_scopes(FileScopes& scopes, const AppDirs& dirs) {
  for (const fs::path& dir : {dirs.local, dirs.roaming}) {
    scopes.fs.allow({root_of(dir), Reach::Exact});
    scopes.fs.allow({root_of(dir), Reach::Below});
  }
  const fs::path home = root_of(dirs.home);
  for (const fs::path& dir : {dirs.desktop, dirs.documents, dirs.downloads}) {
    // A user folder switched off in the XDG settings points at the home folder itself: it must not
    // open the whole home folder.
    if (dir.empty() || root_of(dir) == home) continue;
    scopes.fs.allow({root_of(dir), Reach::Below});
  }
  scopes.assets.allow({root_of(dirs.local / "photos"), Reach::Below});
}

std::vector<ScopeEntry> file_pick(const fs::path& normalized) { return {{normalized, Reach::Exact}}; }

std::vector<ScopeEntry> folder_pick(const fs::path& normalized, bool recursive) {
  return {{normalized, Reach::Exact}, {normalized, recursive ? Reach::Below : Reach::Children}};
}

}  // namespace mb
