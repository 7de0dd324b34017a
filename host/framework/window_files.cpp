/*
 * Connects WebKit to the local disk in both directions: it streams scoped pictures to the page and
 * directs downloads into a folder. One folder pointer, owned by the web context, passes from the
 * context's signal to each download's handler, where the target path is chosen.
 */
#include "window_files.hpp"

#include <glib/gstdio.h>

#include <iostream>
#include <string>

#include "assets.hpp"
#include "download_names.hpp"
#include "photo_route.hpp"

namespace mb {

void serve_photo_route(WebKitURISchemeRequest* request, std::string_view encoded_path, const FileScopes& scopes) {
  // The caller must already have matched the photo route prefix, as remove_prefix does not check
  // the length.
  encoded_path.remove_prefix(kPhotoRoutePrefix.size());
  const auto file = photo_route_file(percent_decode(encoded_path), scopes);
  g_autoptr(GFile) gfile = file ? g_file_new_for_path(file->path.c_str()) : nullptr;
  g_autoptr(GFileInputStream) stream = gfile ? g_file_read(gfile, nullptr, nullptr) : nullptr;
  // A refused path and a file that cannot be opened both end here, so the page gets the same
  // answer for either.
  if (!stream) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "forbidden path");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::error_code ec;
  const auto size = static_cast<gint64>(fs::file_size(file->path, ec));
  // A length of -1 tells WebKit that the size is unknown; the picture is still streamed.
  webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), ec ? -1 : size, file->mime.c_str());
}

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  const auto* folder = static_cast<const fs::path*>(data);
  g_mkdir_with_parents(folder->c_str(), 0755);
  const fs::path target = unique_download_path(*folder, suggested ? suggested : "");
  g_autofree char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // A file created under this name after the search makes the download fail instead of being
  // replaced.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  // TRUE marks the signal as handled, so WebKit does not go on to choose a destination itself.
  return TRUE;
}

void on_download_failed(WebKitDownload*, GError* error, gpointer) {
  std::cerr << "[download] failed: " << (error ? error->message : "unknown error") << "\n";
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
}

}  // namespace

void save_downloads_into(WebKitWebContext* context, const fs::path& folder) {
  // The context lives as long as the window, so the folder is kept with it.
  auto* kept = new fs::path(folder);
  g_object_set_data_full(G_OBJECT(context), "mb-downloads-folder", kept,
                         [](gpointer p) { delete static_cast<fs::path*>(p); });
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), kept);
}

}  // namespace mb
