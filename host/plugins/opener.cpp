/*
 * Turns the page's requests to open or reveal something into calls on an OpenerBackend, once the
 * arguments have passed their checks. opener_commands builds the rows, which share one
 * OpenerCommands object and forward to its methods. A method throws CommandError to refuse;
 * otherwise it ends by giving the backend a callback from answer, which settles the reply later.
 * Addresses go through url_allowed and then mailto_for_opener. Paths go through checked_path, and
 * those to be opened also through unsafe_to_open.
 */
#include "plugins/opener.hpp"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "framework/commands/excerpt.hpp"
#include "framework/platform/gref.hpp"

namespace mb {

namespace {

std::string not_allowed_url(std::string_view url) { return "Not allowed to open url " + excerpt(url); }
std::string not_allowed_path(std::string_view path) { return "Not allowed to open path " + excerpt(path); }

// Types that a default handler would run or install rather than show: desktop launchers, programs,
// scripts, Windows programs and shortcuts, Java archives, self-contained application images.
constexpr const char* kLauncherTypes[] = {
    "application/x-desktop",          "application/x-executable",       "application/x-pie-executable",
    "application/x-sharedlib",        "application/x-shellscript",      "application/x-perl",
    "text/x-python",                  "application/x-ruby",             "application/x-ms-dos-executable",
    "application/x-msdownload",       "application/x-msi",              "application/x-ms-shortcut",
    "application/vnd.microsoft.portable-executable", "application/x-java-archive", "application/vnd.appimage",
    "application/x-bat",              "application/vnd.flatpak.ref",    "application/vnd.flatpak",
};

// Moves the reply out of the caller's reference, so every check that may refuse has to come before
// this call.
OpenerBackend::Done answer(ReplyOnce& reply) {
  // The backend's callback may be copied; the copies share the one reply.
  return [reply = std::make_shared<ReplyOnce>(std::move(reply))](std::optional<std::string> error) {
    // The platform's text may repeat the address it was given.
    if (error) return std::move(*reply).reject({FailureKind::failed, excerpt(*error)});
    std::move(*reply).resolve(nullptr);
  };
}

class OpenerCommands {
 public:
  OpenerCommands(std::shared_ptr<OpenerBackend> backend, std::shared_ptr<FileScopes> scopes)
      : backend_(std::move(backend)), scopes_(std::move(scopes)) {}

  void open_url(const json& a, ReplyOnce& reply) const {
    refuse_chosen_program(a);
    const std::string url = a.at("url");
    if (!url_allowed(url)) throw CommandError(FailureKind::denied, not_allowed_url(url));
    // The address is judged as the page gave it; only an accepted one is rewritten for the mail
    // program.
    backend_->open_url(mailto_for_opener(url), answer(reply));
  }

  void open_path(const json& a, ReplyOnce& reply) const {
    refuse_chosen_program(a);
    const std::string raw = a.at("path");
    const fs::path path = checked_path(raw);
    // The reason text is only tested for presence: the page gets the same refusal as for a path
    // outside the scope.
    if (unsafe_to_open(path)) throw CommandError(FailureKind::denied, not_allowed_path(raw));
    backend_->open_path(path, answer(reply));
  }

  void reveal(const json& a, ReplyOnce& reply) const {
    refuse_chosen_program(a);
    const json* list = args::member(a, "paths");
    if (!list || !list->is_array() || list->empty())
      throw args::invalid("reveal_item_in_dir", "paths", "expected a non-empty list of paths");
    // The whole list is checked before the backend is called, so one bad item refuses the request
    // and nothing is shown. unsafe_to_open is not consulted, because the items are shown in their
    // folder rather than opened.
    std::vector<fs::path> paths;
    for (const auto& item : *list) {
      if (!item.is_string())
        throw args::invalid("reveal_item_in_dir", "paths", "invalid type: " + describe(item) + ", expected a string");
      paths.push_back(checked_path(item.get<std::string>()));
    }
    backend_->reveal(paths, answer(reply));
  }

 private:
  // Opening with a named program would let the page start any program it likes.
  static void refuse_chosen_program(const json& a) {
    // Only the key is looked for, so "with" is refused whatever its value, null included.
    if (a.contains("with")) throw CommandError(FailureKind::unsupported, "opening with a chosen program is not supported");
  }

  // The normalised path when it is in the scope and exists; the refusal texts otherwise.
  fs::path checked_path(const std::string& raw) const {
    const auto path = normalize_path(raw);
    // The scope is tested before the disk is touched, so a path outside it gets the same answer
    // whether or not it exists.
    if (!path || !scopes_->fs.allows(*path)) throw CommandError(FailureKind::denied, not_allowed_path(raw));
    std::error_code ec;
    // status follows symbolic links, so a link whose target is gone fails here like a missing
    // file.
    static_cast<void>(fs::status(*path, ec));  // only whether it can be inspected
    if (ec) throw CommandError(kind_of_errno(ec.value()), "failed to open path: " + excerpt(raw) + " with error: " + ec.message());
    return *path;
  }

  std::shared_ptr<OpenerBackend> backend_;
  std::shared_ptr<FileScopes> scopes_;
};

}  // namespace

bool url_allowed(const std::string& url) {
  // White space and control characters never belong in an address handed to another program.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) return false;
  // The scan above also refuses NUL, so c_str() covers the whole address. An address without a
  // scheme does not parse and yields null.
  const GOwned<GUri> owned(g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  GUri* uri = owned.get();
  if (!uri) return false;
  // Lower-cased first, so "HTTPS" is accepted like "https".
  const std::string scheme(GOwned<char>(g_ascii_strdown(g_uri_get_scheme(uri), -1)).get());
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme == "http" || scheme == "https") {
    // "http:page" parses but has no host; a web address needs one that is not empty.
    const char* host = g_uri_get_host(uri);
    return host && *host;
  }
  return false;
}

namespace {

// RFC 6068 qchar without "&" and "=": unreserved, some-delims, and "%" of what is already encoded.
bool mailto_plain(unsigned char c) {
  return g_ascii_isalnum(c) || std::strchr("-._~!$'()*+,;:@%", c) != nullptr;
}

// Escapes each byte that is neither plain for mailto nor listed in also_plain: "&" is 0x26, so
// "a&b" becomes "a%26b". "%" counts as plain, which keeps an existing "%26" from turning into
// "%2526".
std::string encode_mailto_part(std::string_view part, const char* also_plain) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a UTF-8 byte above 0x7F gives a hex index from 0 to 15 and not a negative
  // one.
  for (unsigned char c : part) {
    if (mailto_plain(c) || (c && std::strchr(also_plain, c))) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool is_attachment_field(std::string_view field) {
  const std::string name(field.substr(0, field.find('=')));
  // Decoded before the comparison, so "%61ttach=x" is recognised as "attach" too.
  const GOwned<char> decoded(g_uri_unescape_string(name.c_str(), nullptr));
  if (!decoded) return true;  // undecodable: not worth the risk
  return g_ascii_strcasecmp(decoded.get(), "attach") == 0 || g_ascii_strcasecmp(decoded.get(), "attachment") == 0;
}

}  // namespace

std::string mailto_for_opener(const std::string& url) {
  constexpr std::string_view scheme = "mailto:";
  if (url.size() < scheme.size() || g_ascii_strncasecmp(url.c_str(), scheme.data(), scheme.size()) != 0) return url;
  std::string_view rest = std::string_view(url).substr(scheme.size());
  // The fragment is cut before the "?" is looked for, so a "?" inside it cannot start a query.
  rest = rest.substr(0, rest.find('#'));
  const auto question = rest.find('?');
  std::string out = "mailto:" + encode_mailto_part(rest.substr(0, question), "");
  if (question == std::string_view::npos) return out;
  std::string_view query = rest.substr(question + 1);
  // Stays "?" until a field has been kept: "mailto:a?attach=x&subject=s" drops the first field and
  // gives "mailto:a?subject=s".
  char separator = '?';
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view field = query.substr(0, amp);
    if (!field.empty() && !is_attachment_field(field)) {
      out += separator;
      out += encode_mailto_part(field, "=/?");
      separator = '&';
    }
    // Needed to end the loop: npos + 1 wraps to 0, and remove_prefix(0) would leave the same field
    // in place for ever.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

std::optional<std::string> unsafe_to_open(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec) return std::string("cannot be inspected");
  // Folders are accepted before the permission test, since their execute bits only mean that they
  // may be entered.
  if (fs::is_directory(st)) return std::nullopt;
  if (!fs::is_regular_file(st)) return std::string("neither a folder nor a regular file");
  constexpr fs::perms executable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // One execute bit is enough, whoever it belongs to: mode 0644 passes, 0744 does not.
  if ((st.permissions() & executable) != fs::perms::none) return std::string("executable");
  if (path.extension() == ".desktop") return std::string("a desktop launcher");
  const std::string type = content_type_of(path);
  for (const char* launcher : kLauncherTypes)
    if (!type.empty() && content_type_is_a(type, launcher)) return "of type " + type;
  return std::nullopt;
}

std::vector<CommandRow> opener_commands(std::shared_ptr<OpenerBackend> backend, std::shared_ptr<FileScopes> scopes) {
  // Each row's body holds a share of this object, which therefore lives as long as any of the
  // rows.
  auto opener = std::make_shared<const OpenerCommands>(std::move(backend), std::move(scopes));
  // `with` is read only to be refused.
  const ArgSpec with{"with", args::any(), true};
  using Method = void (OpenerCommands::*)(const json&, ReplyOnce&) const;
  // Adds the plugin prefix, so "open_url" is registered as "plugin:opener|open_url", and binds the
  // method to the shared object.
  const auto row = [opener](const char* name, std::vector<ArgSpec> specs, Method method) {
    return CommandRow{std::string("plugin:opener|") + name, std::move(specs), RunMode::MainThread, "main",
                      [opener, method](const json& a, ReplyOnce& reply) { ((*opener).*method)(a, reply); }};
  };
  return {
      row("open_url", {{"url", args::text()}, with}, &OpenerCommands::open_url),
      row("open_path", {{"path", args::text()}, with}, &OpenerCommands::open_path),
      // The list is checked by the body: a missing or empty one is refused alike.
      row("reveal_item_in_dir", {{"paths", args::any(), true}, with}, &OpenerCommands::reveal),
  };
}

}  // namespace mb
