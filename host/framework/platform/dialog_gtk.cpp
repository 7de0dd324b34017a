// The dialogs' window side: GTK's native file choosers (a desktop portal when there is one)
// and message dialogs. Every dialog is shown without a nested main loop; its answer arrives
// through the "response" signal, so the page and other calls keep running meanwhile.
#include <gtk/gtk.h>

#include <filesystem>

#include "framework/platform/dialogs.hpp"
#include "framework/platform/gref.hpp"

namespace mb {

namespace {

// The program's visible window, so that dialogs sit on top of it.
GtkWindow* parent_window() {
  GList* all = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* l = all; l && !found; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (gtk_widget_get_visible(GTK_WIDGET(w)) && gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL) found = w;
  }
  g_list_free(all);
  return found;
}

// "pdf" → "*.[pP][dD][fF]": GTK's patterns are case-sensitive, file names from cameras often are not.
std::string any_case_pattern(const std::string& extension) {
  std::string out = "*.";
  for (unsigned char c : extension) {
    if (g_ascii_isalpha(c)) {
      out += '[';
      out += static_cast<char>(g_ascii_tolower(c));
      out += static_cast<char>(g_ascii_toupper(c));
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// A default path may name a folder to start in, a file name to propose, or both.
void apply_default_path(GtkFileChooser* chooser, const std::optional<std::string>& raw, bool saving) {
  if (!raw || raw->empty()) return;
  const std::filesystem::path p(*raw);
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
    return;
  }
  if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec))
    gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  if (saving && p.has_filename()) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
}

struct ChooserJob {
  DialogBackend::Picked picked;  // set for the open dialog
  DialogBackend::Saved saved;    // set for the save dialog
};

// The paths the user chose; the chooser, held since it was made, goes with this call.
std::vector<std::string> chosen_paths(GRef<GtkNativeDialog> dialog, gint response) {
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    const GOwned<GSList> names(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog.get())));
    for (GSList* l = names.get(); l; l = l->next) paths.emplace_back(static_cast<char*>(l->data));
  }
  return paths;
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ChooserJob> job(static_cast<ChooserJob*>(data));
  const std::vector<std::string> paths = chosen_paths(GRef<GtkNativeDialog>(dialog), response);
  if (job->picked) {
    if (paths.empty()) return job->picked(std::nullopt, std::nullopt);
    return job->picked(paths, std::nullopt);
  }
  if (paths.empty()) return job->saved(std::nullopt, std::nullopt);
  job->saved(paths.front(), std::nullopt);
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogBackend::Answered> done(static_cast<DialogBackend::Answered*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*done)(response == GTK_RESPONSE_OK, std::nullopt);
}

class GtkDialogs : public DialogBackend {
 public:
  void open(const OpenDialogRequest& r, Picked done) override {
    const auto action = r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(r.title.c_str(), parent_window(), action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(native);
    gtk_file_chooser_set_select_multiple(chooser, r.multiple);
    apply_default_path(chooser, r.default_path, false);
    if (!r.directory) add_filters(chooser, r.filters);
    show(native, new ChooserJob{std::move(done), nullptr});
  }

  void save(const SaveDialogRequest& r, Saved done) override {
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(r.title.c_str(), parent_window(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(native);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    apply_default_path(chooser, r.default_path, true);
    add_filters(chooser, r.filters);
    show(native, new ChooserJob{nullptr, std::move(done)});
  }

  void message(const MessageRequest& r, Answered done) override {
    const GtkMessageType type = r.kind == "error"     ? GTK_MESSAGE_ERROR
                                : r.kind == "warning" ? GTK_MESSAGE_WARNING
                                : r.buttons == MessageButtons::OkCancel ? GTK_MESSAGE_QUESTION
                                                                        : GTK_MESSAGE_INFO;
    GtkWidget* dialog = gtk_message_dialog_new(
        parent_window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
        r.buttons == MessageButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", r.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), r.title.c_str());
    // Enter accepts, as the page's own confirm would.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new Answered(std::move(done)));
    gtk_widget_show(dialog);
  }

 private:
  static void show(GtkFileChooserNative* native, ChooserJob* job) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    g_signal_connect(native, "response", G_CALLBACK(on_chooser_response), job);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  }
};

}  // namespace

std::shared_ptr<DialogBackend> gtk_dialogs() { return std::make_shared<GtkDialogs>(); }

}  // namespace mb
