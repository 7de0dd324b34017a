#include "plugins/fs.hpp"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <optional>
#include <system_error>

#include "framework/commands/excerpt.hpp"
#include "framework/platform/regular_file.hpp"
#include "framework/platform/files.hpp"
#include "framework/platform/gref.hpp"

namespace mb {

namespace {

std::string os_error(int err) { return std::strerror(err); }

CommandError io_error(FailureKind kind, const std::string& what, const std::string& path, const std::string& detail) {
  return CommandError(kind, "failed to " + what + " at path: " + excerpt(path) + " with error: " + detail);
}

// Standard Base64 with padding; GLib's decoder skips characters it does not know, so the text is
// checked first rather than silently turned into other bytes.
bool valid_base64(const std::string& text) {
  if (text.size() % 4 != 0) return false;
  const auto pad = text.find('=');
  if (pad != std::string::npos && (pad < text.size() - 2 || text.find_first_not_of('=', pad) != std::string::npos))
    return false;
  return std::all_of(text.begin(), text.begin() + static_cast<long>(pad == std::string::npos ? text.size() : pad),
                     [](unsigned char c) { return g_ascii_isalnum(c) || c == '+' || c == '/'; });
}

std::string decode_base64(const std::string& text) {
  if (text.empty()) return {};
  gsize len = 0;
  const GOwned<guchar> bytes(g_base64_decode(text.c_str(), &len));
  return std::string(reinterpret_cast<const char*>(bytes.get()), len);
}

std::string encode_base64(const std::string& bytes) {
  const GOwned<gchar> text(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return std::string(text.get());
}

// Photos, PDF files and backup archives; past this a file could not travel as one answer anyway.
constexpr std::size_t kMaxReadBytes = 1024u * 1024 * 1024;

std::string read_all(const fs::path& path, const std::string& shown) {
  try {
    return read_regular_file(path, kMaxReadBytes);
  } catch (const FileReadError& e) {
    throw io_error(e.not_regular() ? FailureKind::invalid : kind_of_errno(e.code()),
                   e.stage() == FileReadError::Stage::Open ? "open file" : "read file", shown, e.what());
  }
}

void append_all(const fs::path& path, const std::string& shown, const std::string& bytes, bool create) {
  UniqueFd fd;
  try {
    fd = open_for_writing(path, create ? WriteMode::Append : WriteMode::AppendExisting);
  } catch (const std::system_error& e) {
    throw io_error(kind_of_errno(e.code().value()), "open file", shown, os_error(e.code().value()));
  }
  try {
    write_all(fd.get(), bytes);
  } catch (const std::system_error& e) {
    throw io_error(kind_of_errno(e.code().value()), "write file", shown, os_error(e.code().value()));
  }
  if (const int err = fd.close(); err != 0) throw io_error(kind_of_errno(err), "write file", shown, os_error(err));
}

// Replaces the file as a whole (see ReplacingFile): a full disk or a crash leaves either the old
// file or the new one, never a cut one. A new file is private to the user (photos and reports are
// about children); a replaced one keeps its mode.
void replace_all(const fs::path& path, const std::string& shown, const std::string& bytes, bool create) {
  std::error_code ec;
  static_cast<void>(fs::status(path, ec));  // only whether it exists
  if (ec && (ec != std::errc::no_such_file_or_directory || !create)) throw io_error(kind_of_errno(ec.value()), "open file", shown, os_error(ec.value()));
  std::optional<ReplacingFile> out;
  try {
    out.emplace(path);
  } catch (const std::system_error& e) {
    throw io_error(kind_of_errno(e.code().value()), "open file", shown, os_error(e.code().value()));
  }
  try {
    out->write(bytes.data(), bytes.size());
    out->commit();
  } catch (const std::system_error& e) {
    throw io_error(kind_of_errno(e.code().value()), "write file", shown, os_error(e.code().value()));
  }
}

// The plugin's commands run as tasks, so a large file never stalls the window; the scope is
// checked first, before anything touches the file system.
class FsCommands {
 public:
  explicit FsCommands(std::shared_ptr<FileScopes> scopes) : scopes_(std::move(scopes)) {}

  // The normalised form of the path argument `key`, when the scope allows it.
  fs::path scoped(const json& args, const char* key, LastLink last = LastLink::Follow) const {
    const std::string raw = args.at(key);
    const auto path = normalize_path(raw, last);
    if (!path || !scopes_->fs.allows(*path)) throw CommandError(FailureKind::denied, forbidden_path_text(raw));
    return *path;
  }
  // The same, for a path the command creates, replaces or removes.
  fs::path scoped_change(const json& args, const char* key, LastLink last = LastLink::Follow) const {
    const fs::path path = scoped(args, key, last);
    if (!scopes_->fs.allows_change(path)) throw CommandError(FailureKind::denied, forbidden_path_text(args.at(key).get<std::string>()));
    return path;
  }

  json exists(const json& args) const {
    const fs::path p = scoped(args, "path");
    std::error_code ec;
    return fs::exists(p, ec);
  }

  json mkdir(const json& args) const {
    const fs::path p = scoped_change(args, "path");
    const std::string shown = args.at("path");
    const bool recursive = args::flag(options(args), "mkdir", "recursive");
    std::error_code ec;
    if (recursive) {
      fs::create_directories(p, ec);
    } else if (fs::exists(fs::symlink_status(p, ec))) {
      ec = std::make_error_code(std::errc::file_exists);
    } else {
      fs::create_directory(p, ec);
    }
    if (ec) throw io_error(kind_of_errno(ec.value()), "create directory", shown, ec.message());
    return nullptr;
  }

  json read_dir(const json& args) const {
    const fs::path p = scoped(args, "path");
    const std::string shown = args.at("path");
    std::error_code ec;
    json entries = json::array();
    std::vector<fs::directory_entry> found;
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) found.push_back(*it);
    if (ec) throw io_error(kind_of_errno(ec.value()), "read directory", shown, ec.message());
    std::sort(found.begin(), found.end());
    for (const auto& entry : found) {
      const auto status = entry.symlink_status(ec);
      entries.push_back({{"name", entry.path().filename().string()},
                         {"isDirectory", fs::is_directory(status)},
                         {"isFile", fs::is_regular_file(status)},
                         {"isSymlink", fs::is_symlink(status)}});
    }
    return entries;
  }

  json read_file(const json& args, bool text) const {
    const fs::path p = scoped(args, "path");
    const std::string shown = args.at("path");
    std::string bytes = read_all(p, shown);
    if (!text) return encode_base64(bytes);
    if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
      throw io_error(FailureKind::invalid, "read file", shown, "stream did not contain valid UTF-8");
    return bytes;
  }

  json write_file(const json& args) const {
    const fs::path p = scoped_change(args, "path");
    const std::string shown = args.at("path");
    const std::string& data = args.at("data").get_ref<const std::string&>();
    if (!valid_base64(data)) throw args::invalid("write_file", "data", "expected Base64 text");
    const json& o = options(args);
    const bool append = args::flag(o, "write_file", "append");
    const bool create = args::flag(o, "write_file", "create", true);
    if (append)
      append_all(p, shown, decode_base64(data), create);
    else
      replace_all(p, shown, decode_base64(data), create);
    return nullptr;
  }

  json remove(const json& args) const {
    // A link is removed as a link: what it points to is left alone.
    const fs::path p = scoped_change(args, "path", LastLink::Keep);
    const std::string shown = args.at("path");
    const bool recursive = args::flag(options(args), "remove", "recursive");
    // A recursive removal must not reach a denied file through its folder.
    if (recursive && scopes_->fs.denies_within(p)) throw CommandError(FailureKind::denied, forbidden_path_text(shown));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) throw io_error(kind_of_errno(ENOENT), "remove", shown, os_error(ENOENT));
    if (recursive) {
      fs::remove_all(p, ec);
    } else {
      fs::remove(p, ec);
    }
    if (ec) throw io_error(kind_of_errno(ec.value()), "remove", shown, ec.message());
    return nullptr;
  }

  // A copy is written like any other file: beside the target first, then renamed over it, so a
  // failed copy leaves the old file, and a new one is private whatever the source's mode.
  json copy_file(const json& args) const {
    const fs::path from = scoped(args, "fromPath");
    const fs::path to = scoped_change(args, "toPath");
    replace_all(to, args.at("toPath"), read_all(from, args.at("fromPath")), true);
    return nullptr;
  }

 private:
  static const json& options(const json& args) {
    static const json none = json::object();
    auto it = args.find("options");
    return it == args.end() ? none : *it;
  }

  std::shared_ptr<FileScopes> scopes_;
};

}  // namespace

std::string forbidden_path_text(std::string_view path) { return "forbidden path: " + excerpt(path); }

std::vector<CommandRow> fs_commands(std::shared_ptr<FileScopes> scopes) {
  auto fsc = std::make_shared<const FsCommands>(std::move(scopes));
  const ArgSpec path{"path", args::text()};
  const ArgSpec options{"options", args::any(), true};
  using Method = json (FsCommands::*)(const json&) const;
  const auto row = [fsc](const char* name, std::vector<ArgSpec> specs, Method method) {
    return CommandRow{std::string("plugin:fs|") + name, std::move(specs), RunMode::Task, "main",
                      returning([fsc, method](const json& a) -> ojson { return ((*fsc).*method)(a); })};
  };
  std::vector<CommandRow> rows = {
      row("exists", {path}, &FsCommands::exists),
      row("mkdir", {path, options}, &FsCommands::mkdir),
      row("read_dir", {path}, &FsCommands::read_dir),
      row("write_file", {path, {"data", args::text()}, options}, &FsCommands::write_file),
      row("remove", {path, options}, &FsCommands::remove),
      row("copy_file", {{"fromPath", args::text()}, {"toPath", args::text()}}, &FsCommands::copy_file),
  };
  for (const bool text : {false, true})
    rows.push_back({text ? "plugin:fs|read_text_file" : "plugin:fs|read_file", {path}, RunMode::Task, "main",
                    returning([fsc, text](const json& a) -> ojson { return fsc->read_file(a, text); })});
  return rows;
}

}  // namespace mb
