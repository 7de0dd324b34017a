// The opener's platform side: default handlers through GIO, revealing through the file manager's
// D-Bus interface. No shell and no command line is ever built.
#include <gio/gio.h>

#include "framework/platform/gref.hpp"
#include "framework/platform/opener_backend.hpp"

namespace mb {

namespace {

// Carries the callback through GLib's untyped data pointer: launch_uri allocates it, launched
// deletes it.
struct Pending {
  OpenerBackend::Done done;
};

void launched(GObject*, GAsyncResult* result, gpointer data) {
  // Ownership is taken back first, so both returns below free it.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GOwned<GError> error;
  // The out_arg temporary fills `error` when the condition has been evaluated, so the next line
  // can read it.
  if (g_app_info_launch_default_for_uri_finish(result, out_arg(error))) return pending->done(std::nullopt);
  pending->done(std::string(error ? error->message : "cannot be opened"));
}

void launch_uri(const std::string& uri, OpenerBackend::Done done) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, launched, new Pending{std::move(done)});
}

// Gives nothing when GLib cannot form a URI, as for a relative path, which g_filename_to_uri
// refuses.
std::optional<std::string> file_uri(const fs::path& path) {
  const GOwned<char> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return std::nullopt;
  return std::string(uri.get());
}

struct RevealJob {
  fs::path folder;  // opened when no file manager answers on the bus
  OpenerBackend::Done done;
};

// Completes reveal: a reply of any content counts as success, a failed call falls back to opening
// the folder.
void revealed(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealJob> job(static_cast<RevealJob*>(data));
  // No error is asked for, because a missing file manager and a timeout lead to the same fallback.
  const GOwned<GVariant> reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  if (reply) return job->done(std::nullopt);
  auto uri = file_uri(job->folder);
  if (!uri) return job->done("cannot open the folder " + job->folder.string());
  launch_uri(*uri, std::move(job->done));
}

class GioOpener : public OpenerBackend {
 public:
  void open_url(const std::string& url, Done done) override { launch_uri(url, std::move(done)); }

  void open_path(const fs::path& path, Done done) override {
    auto uri = file_uri(path);
    if (!uri) return done("cannot open " + path.string());
    launch_uri(*uri, std::move(done));
  }

  // `paths` must hold at least one entry, since front() is read unchecked. The fallback folder is
  // the parent of the first path, even when the others lie elsewhere.
  void reveal(const std::vector<fs::path>& paths, Done done) override {
    auto job = std::make_unique<RevealJob>(RevealJob{paths.front().parent_path(), std::move(done)});
    const GRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    // Without a session bus there is no call to wait for, so the fallback of `revealed` is taken
    // here directly.
    if (!bus) {
      auto uri = file_uri(job->folder);
      if (!uri) return job->done("cannot open the folder " + job->folder.string());
      return launch_uri(*uri, std::move(job->done));
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    // A path without a URI is left out and the others are still shown.
    for (const auto& p : paths)
      if (auto uri = file_uri(p)) g_variant_builder_add(&uris, "s", uri->c_str());
    // g_variant_new empties the builder, and the call takes over the floating tuple. release()
    // hands the job to `revealed`, which deletes it; the call gives up after 5000 ms.
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, revealed, job.release());
  }
};

}  // namespace

std::shared_ptr<OpenerBackend> gio_opener() { return std::make_shared<GioOpener>(); }

std::string content_type_of(const fs::path& path) {
  const GRef<GFile> file(g_file_new_for_path(path.c_str()));
  const GRef<GFileInfo> info(
      g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  // The string belongs to `info`, so it is copied into the result before `info` is dropped.
  const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
  return type ? type : "";
}

bool content_type_is_a(const std::string& type, const char* ancestor) {
  return g_content_type_is_a(type.c_str(), ancestor);
}

}  // namespace mb
