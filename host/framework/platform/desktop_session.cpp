#include "framework/platform/desktop_session.hpp"

#include <cstdio>
#include <cstdlib>

namespace mb {

namespace {

constexpr const char* kManager = "org.gnome.SessionManager";
constexpr const char* kManagerPath = "/org/gnome/SessionManager";
constexpr const char* kClientInterface = "org.gnome.SessionManager.ClientPrivate";
// The inhibitor's kind: the logout (and the shutdown that goes through it).
constexpr guint32 kInhibitLogout = 1;
constexpr int kCallTimeoutMs = 5000;

}  // namespace

DesktopSession::DesktopSession(const std::string& app_id, std::function<void()> end)
    : app_id_(app_id), end_(std::move(end)) {
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus_) return;  // no session bus: nothing to join
  cancel_.reset(g_cancellable_new());
  // The id the session gave this start when it launched the program, handed on to no child.
  const char* startup = std::getenv("DESKTOP_AUTOSTART_ID");
  const std::string startup_id = startup ? startup : "";
  unsetenv("DESKTOP_AUTOSTART_ID");
  g_dbus_connection_call(bus_.get(), kManager, kManagerPath, kManager, "RegisterClient",
                         g_variant_new("(ss)", app_id_.c_str(), startup_id.c_str()), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancel_.get(), on_registered, this);
}

DesktopSession::~DesktopSession() {
  if (cancel_) g_cancellable_cancel(cancel_.get());
  if (bus_) {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    // The manager drops a client whose connection closes; saying so first keeps its log clean.
    if (!client_path_.empty())
      g_dbus_connection_call(bus_.get(), kManager, kManagerPath, kManager, "UnregisterClient",
                             g_variant_new("(o)", client_path_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                             kCallTimeoutMs, nullptr, nullptr, nullptr);
    if (cookie_) uninhibit();
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }
}

void DesktopSession::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  const GOwned<GVariant> answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  // No session manager on this desktop (or the program is ending): the logout is not watched.
  if (!answer) return;
  auto* self = static_cast<DesktopSession*>(data);
  const char* path = nullptr;
  g_variant_get(answer.get(), "(&o)", &path);
  self->client_path_ = path;
  self->subscription_ = g_dbus_connection_signal_subscribe(self->bus_.get(), kManager, kClientInterface, nullptr,
                                                           self->client_path_.c_str(), nullptr,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, on_client_signal, self, nullptr);
}

void DesktopSession::on_client_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                      GVariant*, gpointer data) {
  auto* self = static_cast<DesktopSession*>(data);
  const std::string name = signal;
  if (name == "QueryEndSession") {
    // The inhibitor, when unsaved content is held, is already in place: the manager asks her.
    self->respond(true);
  } else if (name == "EndSession" || name == "Stop") {
    if (self->ending_) return;
    self->ending_ = true;
    if (self->end_) self->end_();
  }
}

void DesktopSession::respond(bool ok) {
  if (!bus_ || client_path_.empty()) return;
  g_dbus_connection_call(bus_.get(), kManager, client_path_.c_str(), kClientInterface, "EndSessionResponse",
                         g_variant_new("(bs)", ok, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                         nullptr, nullptr, nullptr);
}

void DesktopSession::ended() {
  if (!ending_ || answered_end_) return;
  answered_end_ = true;
  respond(true);
  if (bus_) g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

void DesktopSession::hold_logout(bool held, const std::string& reason, unsigned toplevel) {
  wanted_ = held;
  if (!bus_) return;
  if (held && !cookie_ && !asking_) inhibit_now(reason, toplevel);
  if (!held && cookie_) uninhibit();
}

void DesktopSession::inhibit_now(const std::string& reason, unsigned toplevel) {
  asking_ = true;
  g_dbus_connection_call(bus_.get(), kManager, kManagerPath, kManager, "Inhibit",
                         g_variant_new("(susu)", app_id_.c_str(), toplevel, reason.c_str(), kInhibitLogout),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancel_.get(), on_inhibited,
                         this);
}

void DesktopSession::on_inhibited(GObject* source, GAsyncResult* result, gpointer data) {
  GOwned<GError> error;
  const GOwned<GVariant> answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out_arg(error)));
  if (!answer) {
    const bool cancelled = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (!cancelled) static_cast<DesktopSession*>(data)->asking_ = false;
    return;  // no manager to hold the logout: nothing more to do
  }
  auto* self = static_cast<DesktopSession*>(data);
  self->asking_ = false;
  guint32 cookie = 0;
  g_variant_get(answer.get(), "(u)", &cookie);
  self->cookie_ = cookie;
  // Saved or let go while the manager was answering: the hold goes at once.
  if (!self->wanted_) self->uninhibit();
}

void DesktopSession::uninhibit() {
  const guint32 cookie = *cookie_;
  cookie_.reset();
  g_dbus_connection_call(bus_.get(), kManager, kManagerPath, kManager, "Uninhibit", g_variant_new("(u)", cookie), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr, nullptr);
}

}  // namespace mb
