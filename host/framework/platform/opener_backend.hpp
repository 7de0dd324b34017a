#pragma once
// The platform side of the opener: the system's default handlers and the file manager. The
// checks of what may be opened are made before a backend is called.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mb {

namespace fs = std::filesystem;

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

// The file's content type as the system's handlers see it ("" when unknown).
std::string content_type_of(const fs::path& path);

// True when content type `type` is `ancestor` or one of its kinds.
bool content_type_is_a(const std::string& type, const char* ancestor);

}  // namespace mb
