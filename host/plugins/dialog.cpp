#include "plugins/dialog.hpp"

#include "commands/command_table.hpp"
#include "plugins/args.hpp"

namespace mb {

namespace {

std::vector<FileFilter> read_filters(const json& options, std::string_view command) {
  std::vector<FileFilter> out;
  const json* filters = plugin_args::member(options, "filters");
  if (!filters) return out;
  if (!filters->is_array()) throw plugin_args::invalid(command, "filters", "expected a list of {name, extensions}");
  for (const auto& f : *filters) {
    FileFilter filter;
    try {
      filter.name = f.at("name").get<std::string>();
      for (const auto& ext : f.at("extensions")) filter.extensions.push_back(ext.get<std::string>());
    } catch (const std::exception&) {
      throw plugin_args::invalid(command, "filters", "expected a list of {name, extensions}");
    }
    out.push_back(std::move(filter));
  }
  return out;
}

class DialogPlugin : public Plugin {
 public:
  DialogPlugin(std::shared_ptr<DialogBackend> backend, std::shared_ptr<FileScopes> scopes)
      : backend_(std::move(backend)), scopes_(std::move(scopes)) {}
  std::string_view name() const override { return "dialog"; }

  void handle(std::string_view command, Call call) override {
    try {
      if (command == "open") return open(call);
      if (command == "save") return save(call);
      if (command == "message") return message(call);
      call.reply.reject(not_found_text("plugin:dialog|" + std::string(command)));
    } catch (const std::exception& e) {
      call.reply.reject(e.what());
    }
  }

 private:
  void open(const Call& call) {
    const json& o = plugin_args::options(call);
    OpenDialogRequest r;
    r.title = plugin_args::optional_text(o, "open", "title").value_or("");
    r.default_path = plugin_args::optional_text(o, "open", "defaultPath");
    r.filters = read_filters(o, "open");
    r.directory = plugin_args::flag(o, "open", "directory");
    r.multiple = plugin_args::flag(o, "open", "multiple");
    r.recursive = plugin_args::flag(o, "open", "recursive");
    backend_->open(r, [r, reply = call.reply, scopes = scopes_](auto paths, auto error) {
      if (error) return reply.reject(*error);
      if (!paths || paths->empty()) return reply.resolve(nullptr);
      std::vector<ScopeEntry> picks;
      for (const auto& p : *paths) {
        // A pick that cannot be normalised is still answered; the file commands will refuse it.
        if (auto n = normalize_path(p)) {
          auto entries = r.directory ? folder_pick(*n, r.recursive) : file_pick(*n);
          picks.insert(picks.end(), entries.begin(), entries.end());
        }
      }
      scopes->add_picks(picks);
      if (r.multiple) return reply.resolve(*paths);
      reply.resolve(paths->front());
    });
  }

  void save(const Call& call) {
    const json& o = plugin_args::options(call);
    SaveDialogRequest r;
    r.title = plugin_args::optional_text(o, "save", "title").value_or("");
    r.default_path = plugin_args::optional_text(o, "save", "defaultPath");
    r.filters = read_filters(o, "save");
    backend_->save(r, [reply = call.reply, scopes = scopes_](auto path, auto error) {
      if (error) return reply.reject(*error);
      if (!path) return reply.resolve(nullptr);
      if (auto n = normalize_path(*path)) scopes->add_picks(file_pick(*n));
      reply.resolve(*path);
    });
  }

  void message(const Call& call) {
    MessageRequest r;
    r.message = plugin_args::text(call, "message", "message");
    r.title = plugin_args::optional_text(call.args, "message", "title").value_or("Mirabou");
    r.kind = plugin_args::optional_text(call.args, "message", "kind").value_or("info");
    if (r.kind != "info" && r.kind != "warning" && r.kind != "error")
      throw plugin_args::invalid("message", "kind", "expected \"info\", \"warning\" or \"error\"");
    const std::string buttons = plugin_args::optional_text(call.args, "message", "buttons").value_or("Ok");
    if (buttons == "OkCancel") {
      r.buttons = MessageButtons::OkCancel;
    } else if (buttons != "Ok") {
      throw plugin_args::invalid("message", "buttons", "expected \"Ok\" or \"OkCancel\"");
    }
    backend_->message(r, [reply = call.reply](bool ok, auto error) {
      if (error) return reply.reject(*error);
      reply.resolve(ok ? "Ok" : "Cancel");
    });
  }

  std::shared_ptr<DialogBackend> backend_;
  std::shared_ptr<FileScopes> scopes_;
};

class UnavailableDialogs : public DialogBackend {
  static constexpr const char* kText = "no dialog can be shown in this process";
  void open(const OpenDialogRequest&, Picked done) override { done(std::nullopt, kText); }
  void save(const SaveDialogRequest&, Saved done) override { done(std::nullopt, kText); }
  void message(const MessageRequest&, Answered done) override { done(false, kText); }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin(std::shared_ptr<DialogBackend> backend, std::shared_ptr<FileScopes> scopes) {
  return std::make_unique<DialogPlugin>(std::move(backend), std::move(scopes));
}

std::shared_ptr<DialogBackend> unavailable_dialogs() { return std::make_shared<UnavailableDialogs>(); }

}  // namespace mb
