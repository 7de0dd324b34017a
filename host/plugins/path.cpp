/*
 * Answers two path commands without reading the disk. One looks up a folder by name in AppDirs,
 * the other checks a list of strings and hands it to join_paths, which works on the text alone.
 * Both return a value or throw, and path_commands wraps them with returning to make them command
 * bodies.
 */
#include "plugins/path.hpp"

#include <filesystem>

#include "framework/commands/excerpt.hpp"

namespace mb {

namespace {

json resolve_directory(const AppDirs& dirs, const json& args) {
  const std::string which = args.at("directory");
  const std::pair<const char*, const std::filesystem::path*> table[] = {
      {"appLocalData", &dirs.local}, {"appData", &dirs.roaming},   {"desktop", &dirs.desktop},
      {"document", &dirs.documents}, {"download", &dirs.downloads}, {"home", &dirs.home},
  };
  // Names must match exactly, case included; any other is refused below.
  for (const auto& [name, dir] : table)
    if (which == name) return dir->string();
  throw CommandError(FailureKind::invalid, "unknown directory: " + excerpt(which));
}

json join(const json& args) {
  const json* paths = args::member(args, "paths");
  if (!paths || !paths->is_array()) throw args::invalid("join", "paths", "expected a list of texts");
  std::vector<std::string> parts;
  for (const auto& p : *paths) {
    if (!p.is_string()) throw args::invalid("join", "paths", "invalid type: " + describe(p) + ", expected a string");
    parts.push_back(p.get<std::string>());
  }
  return join_paths(parts);
}

}  // namespace

// {"/a", "/b/../c"} is first joined to "/a//b/../c", then normalised to "/a/c". ".." removes the
// part before it textually, even if that part is a symbolic link.
std::string join_paths(const std::vector<std::string>& parts) {
  // Every part is appended, an absolute one too: joining never jumps to another root.
  std::string joined;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += p;
  }
  if (joined.empty()) return ".";
  std::string out = std::filesystem::path(joined).lexically_normal().string();
  // Normalising keeps a final slash, as in "/a/b/"; it is dropped here, except for the root "/".
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

std::vector<CommandRow> path_commands(const AppDirs& dirs) {
  return {
      {"plugin:path|resolve_directory", {{"directory", args::text()}}, RunMode::MainThread, "main",
       returning([dirs](const json& a) -> ojson { return resolve_directory(dirs, a); })},
      // The list is checked by the body: a missing one is refused like a malformed one.
      {"plugin:path|join", {{"paths", args::any(), true}}, RunMode::MainThread, "main",
       returning([](const json& a) -> ojson { return join(a); })},
  };
}

}  // namespace mb
