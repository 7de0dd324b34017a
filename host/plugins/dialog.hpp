#pragma once
// The `dialog` plugin: file-open, file-save and message dialogs. The dialogs themselves are a
// backend (GTK's native dialogs in the window, scripted answers in the test bridge); the plugin
// reads the arguments, and adds what the user picked to the file scopes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/plugin.hpp"
#include "framework/scope.hpp"

namespace mb {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, e.g. "pdf"
};

struct OpenDialogRequest {
  std::string title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool directory = false;
  bool multiple = false;
  bool recursive = false;  // only widens the grant; the dialog looks the same
};

struct SaveDialogRequest {
  std::string title;
  std::optional<std::string> default_path;  // a folder, a file name, or a folder and a name
  std::vector<FileFilter> filters;
};

enum class MessageButtons { Ok, OkCancel };

struct MessageRequest {
  std::string title;
  std::string message;
  std::string kind = "info";  // "info", "warning" or "error"
  MessageButtons buttons = MessageButtons::Ok;
};

// All answers arrive on the main loop thread. An error text rejects the call.
class DialogBackend {
 public:
  using Picked = std::function<void(std::optional<std::vector<std::string>> paths, std::optional<std::string> error)>;
  using Saved = std::function<void(std::optional<std::string> path, std::optional<std::string> error)>;
  using Answered = std::function<void(bool ok, std::optional<std::string> error)>;

  virtual ~DialogBackend() = default;
  virtual void open(const OpenDialogRequest& request, Picked done) = 0;  // nothing: cancelled
  virtual void save(const SaveDialogRequest& request, Saved done) = 0;   // nothing: cancelled
  virtual void message(const MessageRequest& request, Answered done) = 0;
};

// Arguments: open/save {options: {title?, defaultPath?, filters?: [{name, extensions}], directory?,
// multiple?, recursive?}}; message {message, title?, kind?, buttons?: "Ok" | "OkCancel"}.
// Answers: open → null, a path, or a list of paths when `multiple`; save → null or a path;
// message → "Ok" or "Cancel".
std::unique_ptr<Plugin> make_dialog_plugin(std::shared_ptr<DialogBackend> backend, std::shared_ptr<FileScopes> scopes);

// GTK's native dialogs; only the window program has them.
std::shared_ptr<DialogBackend> gtk_dialogs();

// Used where no dialog can be shown: every dialog call fails with a clear text.
std::shared_ptr<DialogBackend> unavailable_dialogs();

}  // namespace mb
