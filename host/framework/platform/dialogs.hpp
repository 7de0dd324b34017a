#pragma once
// The platform side of the file and message dialogs: GTK's native dialogs in the window, scripted
// answers in the test bridge. Errors are values: an error text rejects the call.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// GTK's native dialogs; only the window program has them.
std::shared_ptr<DialogBackend> gtk_dialogs();

}  // namespace mb
