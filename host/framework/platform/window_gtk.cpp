#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "framework/web/assets.hpp"
#include "framework/platform/desktop_session.hpp"
#include "framework/platform/gref.hpp"
#include "framework/platform/languages.hpp"
#include "framework/platform/media_permission.hpp"
#include "framework/web/page_scripts.hpp"
#include "framework/platform/window.hpp"
#include "framework/web/photo_route.hpp"
#include "framework/platform/random_token.hpp"
#include "framework/platform/window_files.hpp"
#include "framework/platform/window_geometry.hpp"
#include "framework/platform/x11_id.hpp"

namespace mb {

namespace {

constexpr const char* kScheme = "app";
constexpr const char* kOrigin = "app://localhost";

struct WindowState {
  const AppContext* ctx;
  const Invoker* invoker;
  std::shared_ptr<FileScopes> scopes;
  std::string frame_key;  // given to the top frame's page script only
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  // The close request waiting for the page's saves (0: none), and its time limit.
  unsigned close_request = 0;
  unsigned last_close_request = 0;
  guint close_timeout = 0;
  // How the waiting close goes: "ask" lets the page put its question when it holds unsaved work
  // (the close button), "end" only lets it save (a signal, the session's end, her answer).
  const char* close_mode = "ask";
  // A close is under way and no question of the page holds the window: it is going.
  bool closing = false;
  bool gone = false;
  std::unique_ptr<DesktopSession> session{};
  // The size and place she gives the window, kept for the next start.
  std::filesystem::path placement_file{};
  WindowPlacement placement{};
};

bool is_own_origin(const char* uri) {
  if (!uri) return false;
  const std::string prefix = std::string(kOrigin) + "/";
  return std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

// A page of the embedded interface: the app's origin, but not a file shown by the photo route.
bool is_app_page(const char* uri) {
  if (!is_own_origin(uri)) return false;
  const GOwned<GUri> parsed(g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr));
  return parsed && !is_photo_route(g_uri_get_path(parsed.get()));
}

// --- app:// scheme: the embedded interface ---------------------------------------------------

void serve_error(WebKitURISchemeRequest* request, const char* text) {
  const GOwned<GError> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void on_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  const GOwned<GUri> uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri || g_strcmp0(g_uri_get_host(uri.get()), "localhost") != 0) return serve_error(request, "asset not found");
  const char* path = g_uri_get_path(uri.get());
  if (is_photo_route(path) && state->scopes) return serve_photo_route(request, path, *state->scopes);
  auto asset = find_asset(path);
  if (!asset) return serve_error(request, "asset not found");

  auto* body = new std::string(std::move(asset->body));
  const auto size = static_cast<gint64>(body->size());
  // The bytes own the decompressed body and free it when WebKit is done with the stream.
  const GOwned<GBytes> bytes(g_bytes_new_with_free_func(body->data(), body->size(),
                                                        [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  const GRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GRef<WebKitURISchemeResponse> owned(webkit_uri_scheme_response_new(stream.get(), size));
  WebKitURISchemeResponse* response = owned.get();
  webkit_uri_scheme_response_set_content_type(response, asset->mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers given here replace the content type set above; without it "nosniff" makes WebKit
  // refuse the style sheet.
  soup_message_headers_set_content_type(headers, asset->mime.c_str(), nullptr);
  if (asset->mime == "text/html")
    soup_message_headers_append(headers, "Content-Security-Policy", state->ctx->security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// --- the command bridge ------------------------------------------------------------------------

// The page's side of one call: WebKit's reply and the JavaScript context its answer is made in,
// each held by a reference of its own until the call is answered, whatever thread the command
// ran on and whichever way the answer comes.
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(GRef<JSCContext>::ref(js)) {}
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  ~PageReply() { webkit_script_message_reply_unref(reply_); }

  void send(const std::string& text) const {
    const GRef<JSCValue> value(jsc_value_new_string(js_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GRef<JSCContext> js_;
};

// Answers a message that never becomes a call.
void refuse(WebKitScriptMessageReply* reply, JSCContext* js, const Failure& why) {
  PageReply(reply, js).send(err_envelope(why));
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  JSCContext* js = jsc_value_get_context(message);
  // Only the top frame of the app's own pages may reach the host (it alone was given the key);
  // anything else gets no command at all.
  const GOwned<char> raw(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  const auto body = raw ? message_for_key(raw.get(), state->frame_key) : std::nullopt;
  if (!is_app_page(webkit_web_view_get_uri(state->view)) || !body) {
    refuse(reply, js, {FailureKind::denied, "bridge refused the call"});
    return TRUE;
  }
  Call call;
  try {
    call = call_from_message(*body);
  } catch (const CommandError& e) {
    refuse(reply, js, e.failure());
    return TRUE;
  } catch (const std::exception&) {
    refuse(reply, js, {FailureKind::invalid, "malformed call"});
    return TRUE;
  }
  // The call's reply owns the page reply; answering it (once) sends the text and lets both go.
  auto page = std::make_shared<const PageReply>(reply, js);
  call.reply = text_reply([page](const std::string& text) { page->send(text); });
  state->invoker->dispatch(std::move(call));
  return TRUE;
}

// --- navigation policy -------------------------------------------------------------------------

// Hands an http, https, mailto or tel address the user clicked to the opener plugin (which checks
// it again); anything else is dropped.
void open_outside_if_clicked(WindowState* state, WebKitNavigationAction* action, const char* uri) {
  const GOwned<char> owned_scheme(g_uri_parse_scheme(uri));
  const char* scheme = owned_scheme.get();
  const bool outside = scheme && (!g_strcmp0(scheme, "http") || !g_strcmp0(scheme, "https") ||
                                  !g_strcmp0(scheme, "mailto") || !g_strcmp0(scheme, "tel"));
  if (!outside || !webkit_navigation_action_is_user_gesture(action)) return;
  Call call;
  call.name = "plugin:opener|open_url";
  call.args = {{"url", uri}};
  call.reply = ReplyOnce([](ojson) {}, [](Failure f) { g_warning("[opener] %s", f.detail.c_str()); });
  state->invoker->dispatch(std::move(call));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));

  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No second window: an outside address the user asked to open goes to the system's handler.
    webkit_policy_decision_ignore(decision);
    open_outside_if_clicked(state, action, uri);
    return TRUE;
  }
  // A Blob the page made (a PDF it could not write, say) is always saved as a download.
  if (g_str_has_prefix(uri, "blob:") && is_own_origin(uri + 5)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // Files of the photo route are pictures for image elements, never a page or a frame.
  if (is_own_origin(uri) && !is_app_page(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (is_own_origin(uri) || g_strcmp0(uri, "about:blank") == 0 || g_strcmp0(uri, "about:srcdoc") == 0) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Anything else (other sites, dropped files) never replaces the interface. Addresses the user
  // clicked go to the system's handler through the opener plugin, when the build has it.
  webkit_policy_decision_ignore(decision);
  open_outside_if_clicked(state, action, uri);
  return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // The interface keeps no state outside the database and local storage: reload it.
  g_warning("[window] web process ended (%s); reloading", reason == WEBKIT_WEB_PROCESS_CRASHED ? "crash" : "memory");
  webkit_web_view_reload(view);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const char* uri = webkit_web_view_get_uri(view);
    const MediaRequest asked{webkit_user_media_permission_is_for_video_device(media) != FALSE,
                             webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                             webkit_user_media_permission_is_for_display_device(media) != FALSE,
                             uri ? uri : ""};
    if (grant_media_request(asked)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

// --- closing ------------------------------------------------------------------------------------

// Fields saved as they are typed may still have a save to make (a pause not yet over) or under
// way, and a save is several round trips to the database that a closing page would cut short. So
// every way of ending (the close button, SIGTERM, the desktop's logout) first lets the page finish
// them, its close function awaited. For the close button the page may answer instead that it asks
// her first (a dialog or a page holds typed content): the window then stays, and her answer comes
// back as the `window_close` command. A page that does not answer in time does not hold the window.
constexpr guint kPageFlushWaitMs = 5000;

struct CloseRequest {
  WindowState* state;
  unsigned id;
};

void keep_placement(WindowState* state) {
  if (!state->placement_file.empty() && state->placement.rect.width > 0)
    save_window_placement(state->placement_file, state->placement);
}

void finish_close(WindowState* state) {
  if (state->gone) return;
  state->gone = true;
  state->closing = true;
  keep_placement(state);
  gtk_widget_destroy(state->window);
}

void settle_close(WindowState* state, unsigned id, bool asking) {
  if (state->close_request != id) return;  // already settled by the other path
  state->close_request = 0;
  if (state->close_timeout != 0) g_source_remove(state->close_timeout);
  state->close_timeout = 0;
  // Her question holds the window, unless an ending came meanwhile: that one does not wait.
  if (asking && std::strcmp(state->close_mode, "ask") == 0) {
    state->closing = false;
    return;
  }
  finish_close(state);
}

void on_page_flushed(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CloseRequest> request(static_cast<CloseRequest*>(data));
  GOwned<GError> error;
  bool asking = false;
  {
    const GRef<JSCValue> answer(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, out_arg(error)));
    if (answer && jsc_value_is_string(answer.get())) {
      const GOwned<char> text(jsc_value_to_string(answer.get()));
      asking = g_strcmp0(text.get(), "asking") == 0;
    }
  }
  if (error) g_printerr("[window] the page's saves before closing failed: %s\n", error->message);
  settle_close(request->state, request->id, asking);
}

gboolean on_flush_timeout(gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  state->close_timeout = 0;
  g_printerr("[window] the page's saves before closing did not end in time\n");
  state->close_mode = "end";
  settle_close(state, state->close_request, false);
  return G_SOURCE_REMOVE;
}

// `mode` is "ask" or "end" (above).
void begin_close(WindowState* state, const char* mode) {
  if (state->gone) return;
  if (state->close_request != 0) {
    // A close already waits for the page; an ending makes it one that no question holds.
    if (std::strcmp(mode, "end") == 0) state->close_mode = "end";
    return;
  }
  state->close_request = ++state->last_close_request;
  state->close_mode = mode;
  state->closing = true;
  state->close_timeout = g_timeout_add(kPageFlushWaitMs, on_flush_timeout, state);
  // A page without its close function (still loading, or another page) only saves.
  static constexpr char kClose[] =
      "if (window.__MIRABOU_CLOSE__) return window.__MIRABOU_CLOSE__(mode);"
      "return window.__MIRABOU_FLUSH__ ? window.__MIRABOU_FLUSH__().then(() => 'close') : 'close';";
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "mode", g_variant_new_string(mode));
  webkit_web_view_call_async_javascript_function(state->view, kClose, -1, g_variant_builder_end(&args), nullptr,
                                                 nullptr, nullptr, on_page_flushed,
                                                 new CloseRequest{state, state->close_request});
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  begin_close(static_cast<WindowState*>(data), "ask");
  return TRUE;
}

// SIGTERM (the desktop's logout on most desktops, a shutdown), SIGINT and SIGHUP end the program
// as the close button does, without a question: the page saves, then the window goes.
gboolean on_end_signal(gpointer data) {
  begin_close(static_cast<WindowState*>(data), "end");
  return G_SOURCE_CONTINUE;
}

// She answered the page's question by letting her changes go.
gboolean on_close_confirmed(gpointer data) {
  begin_close(static_cast<WindowState*>(data), "end");
  return G_SOURCE_REMOVE;
}

void on_view_close(WebKitWebView*, gpointer data) { finish_close(static_cast<WindowState*>(data)); }

unsigned toplevel_xid(WindowState* state) { return x11_window_id(state->window); }

// --- size and place ---------------------------------------------------------------------------------

WindowRect work_area_at(GdkDisplay* display, std::optional<WindowRect> near) {
  GdkMonitor* monitor = nullptr;
  if (near) monitor = gdk_display_get_monitor_at_point(display, near->x + near->width / 2, near->y + near->height / 2);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {0, 0, 1440, 900};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

void place_window(WindowState* state, const WindowConfig& config) {
  GtkWindow* window = GTK_WINDOW(state->window);
  GdkDisplay* display = gtk_widget_get_display(state->window);
  const auto saved = load_window_placement(state->placement_file);
  const WindowRect area = work_area_at(display, saved ? std::optional(saved->rect) : std::nullopt);
  const WindowRect least = least_size(area, config.min_width, config.min_height);
  GdkGeometry hints{};
  hints.min_width = least.width;
  hints.min_height = least.height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  const WindowRect r = saved ? restored_window_rect(saved->rect, area, config.min_width, config.min_height)
                             : first_window_rect(area, config.width, config.height, config.min_width, config.min_height);
  gtk_window_set_default_size(window, r.width, r.height);
  gtk_window_move(window, r.x, r.y);
  state->placement = {r, saved && saved->maximized};
  if (state->placement.maximized) gtk_window_maximize(window);
}

gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  // A maximized window keeps the size it had before, to come back to it.
  if (!state->placement.maximized) {
    WindowRect& r = state->placement.rect;
    gtk_window_get_position(GTK_WINDOW(widget), &r.x, &r.y);
    gtk_window_get_size(GTK_WINDOW(widget), &r.width, &r.height);
  }
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  static_cast<WindowState*>(data)->placement.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

// A later start of the program asks for the window. A window that is going is not handed over:
// the later start is told so, and waits for this program to end before it opens its own.
bool present_window(WindowState* state) {
  if (state->closing) return false;
  gtk_window_present(GTK_WINDOW(state->window));
  return true;
}

// From here on a later start must not be handed to this window: the program gives up its name and
// keeps only its data folder's lock until it has ended.
void on_window_destroyed(GtkWidget*, gpointer data) { static_cast<SingleInstance*>(data)->step_down(); }

// The page's print request (the day's "print" button) opens GTK's print dialog over the main
// window; the page waits until the dialog is closed, whatever the answer.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  webkit_print_operation_run_dialog(operation, GTK_WINDOW(state->window));
  return TRUE;
}

// --- automation (WebDriver) ------------------------------------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<WindowState*>(data)->view;
}

// The version's leading numbers; a part it does not have counts as 0 ("2.1" is 2.1.0).
void set_version(WebKitApplicationInfo* info, const std::string& version) {
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const AppContext& ctx = *static_cast<WindowState*>(data)->ctx;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, ctx.product_name.c_str());
  set_version(info, ctx.version);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

GRef<WebKitWebContext> make_web_context(const AppDirs& dirs, WindowState* state, bool automation) {
  const std::string data_dir = (dirs.local / "webview").string();
  const std::string cache_dir = dirs.cache.string();
  const GRef<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  GRef<WebKitWebContext> owned(webkit_web_context_new_with_website_data_manager(manager.get()));
  WebKitWebContext* web = owned.get();

  webkit_web_context_register_uri_scheme(web, kScheme, on_app_scheme, state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  auto langs = system_languages();
  std::vector<const char*> list;
  for (auto& l : langs) list.push_back(l.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(web, list.data());

  save_downloads_into(web, dirs.downloads);

  if (automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), state);
  }
  return owned;
}

// The window icon is the product logo from the embedded icons.
void set_window_icon(GtkWindow* window) {
  auto png = asset_at("/icons/pwa-icon-192.png");
  if (!png) return;
  const GRef<GdkPixbufLoader> owned(gdk_pixbuf_loader_new());
  GdkPixbufLoader* loader = owned.get();
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->body.data()), png->body.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  }
}

}  // namespace

int run_window(const AppContext& ctx, const AppDirs& dirs, const Invoker& invoker, const WindowOptions& options) {
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
  WindowState state{&ctx, &invoker, options.scopes, random_token()};

  const GRef<WebKitWebContext> web = make_web_context(dirs, &state, options.automation);

  const GRef<WebKitUserContentManager> owned_content(webkit_user_content_manager_new());
  WebKitUserContentManager* content = owned_content.get();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "mirabou", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::mirabou", G_CALLBACK(on_script_message), &state);
  const std::string scripts = page_scripts(window_ipc_script(state.frame_key), ctx.maker_origin);
  WebKitUserScript* script =
      webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  state.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web.get(), "user-content-manager", content,
                                            "is-controlled-by-automation", options.automation ? TRUE : FALSE,
                                            nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(state.view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The material dialog takes pictures with the camera; the permission handler below decides.
  // Under automation (tests) WebKit's fake camera stands in, so no test opens a real one.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, options.automation ? TRUE : FALSE);
  // Forms, lists and short slides draw fast enough on the processor. The accelerated compositor
  // costs about 100 MiB more and, where it runs on a software renderer (virtual machines, older
  // graphics), holds the first screen back by close to half a second while it sets itself up.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(state.view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
  g_signal_connect(state.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
  g_signal_connect(state.view, "permission-request", G_CALLBACK(on_permission_request), &state);
  g_signal_connect(state.view, "print", G_CALLBACK(on_print), &state);

  state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(state.window);
  gtk_window_set_title(window, ctx.product_name.c_str());
  set_window_icon(window);
  state.placement_file = dirs.roaming / "window.ini";
  place_window(&state, ctx.window);
  gtk_window_set_resizable(window, ctx.window.resizable);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &state);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), &state);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(state.view));
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), &state);
  g_signal_connect(state.view, "close", G_CALLBACK(on_view_close), &state);
  if (options.instance) {
    options.instance->on_activate([&state] { return present_window(&state); });
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), options.instance);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // What the page says of itself reaches the window through its two commands.
  if (options.control) {
    options.control->attach({
        [&state](bool held, const std::string& reason) {
          if (state.session) state.session->hold_logout(held, reason, toplevel_xid(&state));
        },
        [&state] { g_idle_add(on_close_confirmed, &state); },
    });
  }
  state.session = std::make_unique<DesktopSession>(options.app_id, [&state] { begin_close(&state, "end"); });
  const guint signals[] = {g_unix_signal_add(SIGTERM, on_end_signal, &state), g_unix_signal_add(SIGINT, on_end_signal, &state),
                           g_unix_signal_add(SIGHUP, on_end_signal, &state)};

  webkit_web_view_load_uri(state.view, (std::string(kOrigin) + "/").c_str());
  gtk_widget_show_all(state.window);
  gtk_widget_grab_focus(GTK_WIDGET(state.view));
  gtk_main();

  for (guint id : signals) g_source_remove(id);
  if (options.control) options.control->detach();
  // The page has saved and the window is gone: a session that is ending may go on.
  state.session->ended();
  state.session.reset();
  return 0;
}

}  // namespace mb
