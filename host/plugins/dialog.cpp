/*
 * Turns the open, save and message commands into requests for a DialogBackend and its callbacks
 * into replies. Each command reads all its arguments first, then moves the reply into a shared
 * holder and hands the backend a callback that settles it once. For the file dialogs, that
 * callback also adds the picked paths to the shared FileScopes before it answers, so the page can
 * use a path as soon as it receives it.
 */
#include "plugins/dialog.hpp"

namespace mb {

namespace {

// One malformed entry refuses the whole list. JSON errors from a missing key or a wrong type are
// caught and rethrown as the same argument error, so the caller sees one text for each bad shape.
std::vector<FileFilter> read_filters(const json& options, std::string_view command) {
  std::vector<FileFilter> out;
  const json* filters = args::member(options, "filters");
  if (!filters) return out;
  if (!filters->is_array()) throw args::invalid(command, "filters", "expected a list of {name, extensions}");
  for (const auto& f : *filters) {
    FileFilter filter;
    try {
      filter.name = f.at("name").get<std::string>();
      for (const auto& ext : f.at("extensions")) filter.extensions.push_back(ext.get<std::string>());
    } catch (const std::exception&) {
      throw args::invalid(command, "filters", "expected a list of {name, extensions}");
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// The backend answers through callbacks that may be copied; they share the one reply.
using SharedReply = std::shared_ptr<ReplyOnce>;
// Empties the caller's `reply`, so it comes after the arguments are read: a refusal thrown earlier
// leaves the reply with the caller.
SharedReply share(ReplyOnce& reply) { return std::make_shared<ReplyOnce>(std::move(reply)); }

const json& options_of(const json& a) {
  static const json none = json::object();
  auto it = a.find("options");
  return it == a.end() ? none : *it;
}

// The options both file dialogs share.
template <class Request>
Request file_request(const json& o, std::string_view command) {
  Request r;
  r.title = args::optional_text(o, command, "title").value_or("");
  r.default_path = args::optional_text(o, command, "defaultPath");
  r.filters = read_filters(o, command);
  return r;
}

// The callback keeps its own copies of the request and the scopes pointer, because the backend may
// answer after this function has returned.
void open_dialog(DialogBackend& backend, const std::shared_ptr<FileScopes>& scopes, const json& a, ReplyOnce& reply) {
  const json& o = options_of(a);
  auto r = file_request<OpenDialogRequest>(o, "open");
  r.directory = args::flag(o, "open", "directory");
  r.multiple = args::flag(o, "open", "multiple");
  r.recursive = args::flag(o, "open", "recursive");
  backend.open(r, [r, reply = share(reply), scopes](auto paths, auto error) {
    // The error is tested first: a failing backend also passes no paths, which would otherwise be
    // answered as null, like a cancelled dialog.
    if (error) return std::move(*reply).reject({FailureKind::dialog, *error});
    if (!paths || paths->empty()) return std::move(*reply).resolve(nullptr);
    std::vector<ScopeEntry> picks;
    for (const auto& p : *paths) {
      // A pick that cannot be normalised is still answered; the file commands will refuse it.
      if (auto n = normalize_path(p)) {
        // A picked folder gets entries that depend on `recursive`; a picked file gets its own.
        auto entries = r.directory ? folder_pick(*n, r.recursive) : file_pick(*n);
        picks.insert(picks.end(), entries.begin(), entries.end());
      }
    }
    scopes->add_picks(picks);
    // The paths are answered as the backend gave them, not in normalised form. With `multiple`, a
    // single pick is still a list of one.
    if (r.multiple) return std::move(*reply).resolve(*paths);
    std::move(*reply).resolve(paths->front());
  });
}

void save_dialog(DialogBackend& backend, const std::shared_ptr<FileScopes>& scopes, const json& a, ReplyOnce& reply) {
  const auto r = file_request<SaveDialogRequest>(options_of(a), "save");
  backend.save(r, [reply = share(reply), scopes](auto path, auto error) {
    if (error) return std::move(*reply).reject({FailureKind::dialog, *error});
    if (!path) return std::move(*reply).resolve(nullptr);
    // A path that cannot be normalised adds nothing to the scopes but is still answered.
    if (auto n = normalize_path(*path)) scopes->add_picks(file_pick(*n));
    std::move(*reply).resolve(*path);
  });
}

void message_dialog(DialogBackend& backend, const json& a, ReplyOnce& reply) {
  MessageRequest r;
  r.message = a.at("message");
  r.title = a.value("title", "Mirabou");
  r.kind = a.value("kind", "info");
  // The match is exact, so "Warning" is refused before any dialog is shown.
  if (r.kind != "info" && r.kind != "warning" && r.kind != "error")
    throw args::invalid("message", "kind", "expected \"info\", \"warning\" or \"error\"");
  // "Ok" leaves `r.buttons` at the request's default; only "OkCancel" changes it.
  const std::string buttons = a.value("buttons", "Ok");
  if (buttons == "OkCancel") {
    r.buttons = MessageButtons::OkCancel;
  } else if (buttons != "Ok") {
    throw args::invalid("message", "buttons", "expected \"Ok\" or \"OkCancel\"");
  }
  backend.message(r, [reply = share(reply)](bool ok, auto error) {
    if (error) return std::move(*reply).reject({FailureKind::dialog, *error});
    // A false `ok` answers "Cancel" even when the message had only an Ok button.
    std::move(*reply).resolve(ok ? "Ok" : "Cancel");
  });
}

// Calls `done` before returning, with an error text each time, so the command is rejected and
// never mistaken for a cancel.
class UnavailableDialogs : public DialogBackend {
  static constexpr const char* kText = "no dialog can be shown in this process";
  void open(const OpenDialogRequest&, Picked done) override { done(std::nullopt, kText); }
  void save(const SaveDialogRequest&, Saved done) override { done(std::nullopt, kText); }
  void message(const MessageRequest&, Answered done) override { done(false, kText); }
};

}  // namespace

// The rows share ownership of the backend and scopes, which keeps both alive as long as the rows
// are.
std::vector<CommandRow> dialog_commands(std::shared_ptr<DialogBackend> backend, std::shared_ptr<FileScopes> scopes) {
  const ArgSpec options{"options", args::any(), true};
  const auto row = [](const char* name, std::vector<ArgSpec> specs, CommandBody body) {
    // "open" becomes "plugin:dialog|open"; each row runs on the main thread.
    return CommandRow{std::string("plugin:dialog|") + name, std::move(specs), RunMode::MainThread, "main",
                      std::move(body)};
  };
  return {
      row("open", {options},
          [backend, scopes](const json& a, ReplyOnce& reply) { open_dialog(*backend, scopes, a, reply); }),
      row("save", {options},
          [backend, scopes](const json& a, ReplyOnce& reply) { save_dialog(*backend, scopes, a, reply); }),
      row("message",
          {{"message", args::text()}, {"title", args::text(), true}, {"kind", args::text(), true},
           {"buttons", args::text(), true}},
          [backend](const json& a, ReplyOnce& reply) { message_dialog(*backend, a, reply); }),
  };
}

std::shared_ptr<DialogBackend> unavailable_dialogs() { return std::make_shared<UnavailableDialogs>(); }

}  // namespace mb
