#pragma once
// The `opener` plugin: hands an address, a file or a folder to the system's default handler, or
// shows an item in the file manager. Every check is done here, before the backend runs: the
// address scheme, the file scope, and that a path is a folder or a plain, non-executable file.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/plugin.hpp"
#include "framework/scope.hpp"

namespace mb {

// Answers arrive on the main loop thread; an error text rejects the call.
class OpenerBackend {
 public:
  using Done = std::function<void(std::optional<std::string> error)>;
  virtual ~OpenerBackend() = default;
  virtual void open_url(const std::string& url, Done done) = 0;
  virtual void open_path(const fs::path& path, Done done) = 0;
  virtual void reveal(const std::vector<fs::path>& paths, Done done) = 0;
};

// Through GIO: default handlers, and the file manager's D-Bus interface for revealing.
std::shared_ptr<OpenerBackend> gio_opener();

// Arguments: open_url {url}, open_path {path}, reveal_item_in_dir {paths: [..]}. Answers null.
std::unique_ptr<Plugin> make_opener_plugin(std::shared_ptr<OpenerBackend> backend, std::shared_ptr<FileScopes> scopes);

// The address checks of open_url: a parseable address whose scheme is mailto, tel, http or https.
bool url_allowed(const std::string& url);

// The mailto: address handed to the mail program: the recipients percent-encoded as RFC 6068
// wants them (a "?", "&" or "#" inside stays part of an address), no fragment, and no "attach" or
// "attachment" field, which would let a link choose files to send. Other addresses are unchanged.
std::string mailto_for_opener(const std::string& url);

// Why `path` (normalised) may not be handed to a default handler, or nothing when it may.
std::optional<std::string> unsafe_to_open(const fs::path& path);

}  // namespace mb
