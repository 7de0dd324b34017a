/*
 * Answers picture requests from memory and gives the page's downloads a place on disk. A picture
 * request loses its prefix, is decoded and checked against the scopes, and ends in one response,
 * either the picture or a refusal. For downloads, a handler on the context hooks each new download
 * as it starts; the folder's path travels through both handlers as their user data, owned by the
 * context.
 */
#include "framework/platform/window_files.hpp"

#include <glib/gstdio.h>

#include <iostream>
#include <string>

#include "framework/web/assets.hpp"
#include "framework/web/download_names.hpp"
#include "framework/platform/gref.hpp"
#include "framework/web/photo_route.hpp"

namespace mb {

namespace {

void finish_with(WebKitURISchemeRequest* request, int status, const char* mime, std::string body) {
  // The body moves to the heap because WebKit may read the stream after this function has
  // returned. The bytes point into that string and delete it when their last reference goes; the
  // stream holds its own reference, so the local owners can let go here.
  auto* kept = new std::string(std::move(body));
  const auto size = static_cast<gint64>(kept->size());
  const GOwned<GBytes> bytes(g_bytes_new_with_free_func(kept->data(), kept->size(),
                                                        [](gpointer p) { delete static_cast<std::string*>(p); }, kept));
  const GRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GRef<WebKitURISchemeResponse> owned(webkit_uri_scheme_response_new(stream.get(), size));
  WebKitURISchemeResponse* response = owned.get();
  webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Forbidden");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, mime, nullptr);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Content-Security-Policy", kPhotoRoutePolicy);
  // The response takes ownership of the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void serve_photo_route(WebKitURISchemeRequest* request, std::string_view encoded_path, const FileScopes& scopes) {
  // The caller must have checked the prefix: removing more characters than the view holds is
  // undefined. It comes off before decoding, so its length is counted in the still encoded text.
  encoded_path.remove_prefix(kPhotoRoutePrefix.size());
  auto picture = photo_route_picture(percent_decode(encoded_path), scopes);
  if (!picture) return finish_with(request, kPhotoRouteRefused, "text/plain", "forbidden path");
  finish_with(request, 200, picture->mime.c_str(), std::move(picture->bytes));
}

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  const auto* folder = static_cast<const fs::path*>(data);
  // Made here only when missing; what lands in it is the children's reports.
  g_mkdir_with_parents(folder->c_str(), 0700);
  // WebKit may suggest no name, which becomes an empty one here.
  const fs::path target = unique_download_path(*folder, suggested ? suggested : "");
  const GOwned<char> uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
  // The conversion fails for a path that is not absolute; the download is then cancelled, and TRUE
  // still tells WebKit that the signal was handled.
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The chosen name was free a moment ago; should a file take it since, the download fails rather
  // than replace it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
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
  // Call this once per context: setting the same key again frees the earlier path while the first
  // handler still points to it.
  g_object_set_data_full(G_OBJECT(context), "mb-downloads-folder", kept,
                         [](gpointer p) { delete static_cast<fs::path*>(p); });
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), kept);
}

}  // namespace mb
