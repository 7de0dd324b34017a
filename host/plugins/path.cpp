#include "plugins/path.hpp"

#include <filesystem>

#include "commands/command_table.hpp"
#include "plugins/args.hpp"

namespace mb {

namespace {

class PathPlugin : public Plugin {
 public:
  explicit PathPlugin(AppDirs dirs) : dirs_(std::move(dirs)) {}
  std::string_view name() const override { return "path"; }

  void handle(std::string_view command, Call call) override {
    try {
      if (command == "resolve_directory") return call.reply.resolve(resolve_directory(call));
      if (command == "join") return call.reply.resolve(join(call));
      call.reply.reject(not_found_text("plugin:path|" + std::string(command)));
    } catch (const std::exception& e) {
      call.reply.reject(e.what());
    }
  }

 private:
  json resolve_directory(const Call& call) const {
    const std::string which = plugin_args::text(call, "resolve_directory", "directory");
    const std::pair<const char*, const std::filesystem::path*> table[] = {
        {"appLocalData", &dirs_.local}, {"appData", &dirs_.roaming},   {"desktop", &dirs_.desktop},
        {"document", &dirs_.documents}, {"download", &dirs_.downloads}, {"home", &dirs_.home},
    };
    for (const auto& [name, dir] : table)
      if (which == name) return dir->string();
    throw CommandError("unknown directory: " + which);
  }

  static json join(const Call& call) {
    const json* paths = plugin_args::member(call.args, "paths");
    if (!paths || !paths->is_array())
      throw plugin_args::invalid("join", "paths", "expected a list of texts");
    std::vector<std::string> parts;
    for (const auto& p : *paths) {
      if (!p.is_string()) throw plugin_args::invalid("join", "paths", "invalid type: " + describe_argument(p) + ", expected a string");
      parts.push_back(p.get<std::string>());
    }
    return join_paths(parts);
  }

  AppDirs dirs_;
};

}  // namespace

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
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

std::unique_ptr<Plugin> make_path_plugin(const AppDirs& dirs) { return std::make_unique<PathPlugin>(dirs); }

}  // namespace mb
