// Baseline for the start-up benchmark: a bare GTK window with a WebKit view showing a tiny page,
// drivable by WebDriver like the program (flag --automation). With "--page FILE" it shows that
// file instead, drawn without the accelerated compositor as the program's window is.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

static WebKitWebView* on_create(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

static void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "blank");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create), view);
}

// Echoes every script message: the cost of WebKit's own message round trip, without the program.
static gboolean on_echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

int main(int argc, char** argv) {
  bool automation = false;
  const char* page = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
    if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) page = argv[++i];
  }
  gtk_init(&argc, &argv);
  WebKitWebContext* ctx = webkit_web_context_new();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(on_echo), nullptr);
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager",
                                                     content, "is-controlled-by-automation", automation, nullptr));
  if (automation) {
    webkit_web_context_set_automation_allowed(ctx, TRUE);
    g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation), view);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (page) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gchar* uri = g_filename_to_uri(page, nullptr, nullptr);
    webkit_web_view_load_uri(view, uri);
    g_free(uri);
  } else {
    webkit_web_view_load_html(view, "<!doctype html><title>blank</title><p>blank</p>", "about:blank");
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
