#include "plugins/fs.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "commands/command_table.hpp"
#include "framework/main_loop.hpp"
#include "framework/task_pool.hpp"
#include "plugins/args.hpp"

namespace mb {

namespace {

using Work = std::function<json()>;

std::string os_error(int err) { return std::strerror(err); }

CommandError io_error(const std::string& what, const std::string& path, const std::string& detail) {
  return CommandError("failed to " + what + " at path: " + path + " with error: " + detail);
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
  g_autofree guchar* bytes = g_base64_decode(text.c_str(), &len);
  return std::string(reinterpret_cast<const char*>(bytes), len);
}

std::string encode_base64(const std::string& bytes) {
  g_autofree gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  return text;
}

std::string read_all(const fs::path& path, const std::string& shown) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw io_error("open file", shown, os_error(errno));
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      ::close(fd);
      throw io_error("read file", shown, os_error(err));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

void write_all(const fs::path& path, const std::string& shown, const std::string& bytes, bool append, bool create) {
  int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  if (create) flags |= O_CREAT;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) throw io_error("open file", shown, os_error(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      ::close(fd);
      throw io_error("write file", shown, os_error(err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw io_error("write file", shown, os_error(errno));
}

class FsPlugin : public Plugin {
 public:
  explicit FsPlugin(std::shared_ptr<FileScopes> scopes) : scopes_(std::move(scopes)) {}
  std::string_view name() const override { return "fs"; }

  // Arguments and the scope are checked here, on the main loop; the file work then runs as a task
  // so a large file never stalls the window.
  void handle(std::string_view command, Call call) override {
    Work work;
    try {
      work = prepare(command, call);
    } catch (const std::exception& e) {
      return call.reply.reject(e.what());
    }
    if (!work) return call.reply.reject(not_found_text("plugin:fs|" + std::string(command)));
    TaskPool::shared().spawn([work = std::move(work), reply = call.reply]() {
      try {
        answer_on_main(reply, work());
      } catch (const std::exception& e) {
        fail_on_main(reply, e.what());
      }
    });
  }

 private:
  // The normalised form of the path argument `key`, when the scope allows it.
  fs::path scoped(const Call& call, std::string_view command, const char* key, LastLink last = LastLink::Follow) const {
    const std::string raw = plugin_args::text(call, command, key);
    const auto path = normalize_path(raw, last);
    if (!path || !scopes_->fs.allows(*path)) throw CommandError(forbidden_path_text(raw));
    return *path;
  }
  // The same, for a path the command creates, replaces or removes.
  fs::path scoped_change(const Call& call, std::string_view command, const char* key,
                         LastLink last = LastLink::Follow) const {
    const fs::path path = scoped(call, command, key, last);
    if (!scopes_->fs.allows_change(path)) throw CommandError(forbidden_path_text(plugin_args::text(call, command, key)));
    return path;
  }

  Work prepare(std::string_view command, const Call& call) const {
    if (command == "exists") {
      const fs::path p = scoped(call, command, "path");
      return [p] {
        std::error_code ec;
        return json(fs::exists(p, ec));
      };
    }
    if (command == "mkdir") {
      const fs::path p = scoped_change(call, command, "path");
      const std::string shown = call.args.at("path");
      const bool recursive = plugin_args::flag(plugin_args::options(call), command, "recursive");
      return [p, shown, recursive] {
        std::error_code ec;
        if (recursive) {
          fs::create_directories(p, ec);
        } else if (fs::exists(fs::symlink_status(p, ec))) {
          ec = std::make_error_code(std::errc::file_exists);
        } else {
          fs::create_directory(p, ec);
        }
        if (ec) throw io_error("create directory", shown, ec.message());
        return json(nullptr);
      };
    }
    if (command == "read_dir") {
      const fs::path p = scoped(call, command, "path");
      const std::string shown = call.args.at("path");
      return [p, shown] {
        std::error_code ec;
        json entries = json::array();
        std::vector<fs::directory_entry> found;
        for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) found.push_back(*it);
        if (ec) throw io_error("read directory", shown, ec.message());
        std::sort(found.begin(), found.end());
        for (const auto& entry : found) {
          const auto status = entry.symlink_status(ec);
          entries.push_back({{"name", entry.path().filename().string()},
                             {"isDirectory", fs::is_directory(status)},
                             {"isFile", fs::is_regular_file(status)},
                             {"isSymlink", fs::is_symlink(status)}});
        }
        return entries;
      };
    }
    if (command == "read_file" || command == "read_text_file") {
      const fs::path p = scoped(call, command, "path");
      const std::string shown = call.args.at("path");
      const bool text = command == "read_text_file";
      return [p, shown, text] {
        std::string bytes = read_all(p, shown);
        if (!text) return json(encode_base64(bytes));
        if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
          throw io_error("read file", shown, "stream did not contain valid UTF-8");
        return json(std::move(bytes));
      };
    }
    if (command == "write_file") {
      const fs::path p = scoped_change(call, command, "path");
      const std::string shown = call.args.at("path");
      const std::string data = plugin_args::text(call, command, "data");
      if (!valid_base64(data)) throw plugin_args::invalid(command, "data", "expected Base64 text");
      const json& options = plugin_args::options(call);
      const bool append = plugin_args::flag(options, command, "append");
      const bool create = plugin_args::flag(options, command, "create", true);
      return [p, shown, data, append, create] {
        write_all(p, shown, decode_base64(data), append, create);
        return json(nullptr);
      };
    }
    if (command == "remove") {
      // A link is removed as a link: what it points to is left alone.
      const fs::path p = scoped_change(call, command, "path", LastLink::Keep);
      const std::string shown = call.args.at("path");
      const bool recursive = plugin_args::flag(plugin_args::options(call), command, "recursive");
      // A recursive removal must not reach a denied file through its folder.
      if (recursive && scopes_->fs.denies_within(p)) throw CommandError(forbidden_path_text(shown));
      return [p, shown, recursive] {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(p, ec))) throw io_error("remove", shown, os_error(ENOENT));
        if (recursive) {
          fs::remove_all(p, ec);
        } else {
          fs::remove(p, ec);
        }
        if (ec) throw io_error("remove", shown, ec.message());
        return json(nullptr);
      };
    }
    if (command == "copy_file") {
      const fs::path from = scoped(call, command, "fromPath");
      const fs::path to = scoped_change(call, command, "toPath");
      const std::string shown_from = call.args.at("fromPath");
      const std::string shown_to = call.args.at("toPath");
      return [from, to, shown_from, shown_to] {
        std::error_code ec;
        if (!fs::is_regular_file(from, ec)) throw io_error("copy file from", shown_from, "not a regular file");
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) throw CommandError("failed to copy file from path: " + shown_from + " to path: " + shown_to +
                                   " with error: " + ec.message());
        return json(nullptr);
      };
    }
    // Granted but not served here: the handle-based commands (open, write, read_text_file_lines…).
    return nullptr;
  }

  std::shared_ptr<FileScopes> scopes_;
};

}  // namespace

std::string forbidden_path_text(std::string_view path) { return "forbidden path: " + std::string(path); }

std::unique_ptr<Plugin> make_fs_plugin(std::shared_ptr<FileScopes> scopes) {
  return std::make_unique<FsPlugin>(std::move(scopes));
}

}  // namespace mb
