// The program as a client of the desktop's session manager, against a stand-in manager on the
// test's own session bus: registration, the logout held while unsaved content is held and let go
// after, and the session's end answered only once the window has gone.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/platform/desktop_session.hpp"

namespace mb {
namespace {

// The order of the two interfaces matters: start() registers them by position, the manager's own
// as interfaces[0] and the client's private one as interfaces[1]. GDBus checks incoming arguments
// against these signatures before on_call runs, so a format string there must change together with
// its entry here.
constexpr char kIntrospection[] =
    "<node>"
    "<interface name='org.gnome.SessionManager'>"
    "<method name='RegisterClient'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<method name='UnregisterClient'><arg type='o' direction='in'/></method>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='Uninhibit'><arg type='u' direction='in'/></method>"
    "</interface>"
    "<interface name='org.gnome.SessionManager.ClientPrivate'>"
    "<method name='EndSessionResponse'><arg type='b' direction='in'/><arg type='s' direction='in'/></method>"
    "</interface></node>";
// RegisterClient answers with this path, start() serves the private interface on it and
// end_session() emits from it. The three must agree, or the client would listen and answer on an
// object that nobody serves.
constexpr char kClientPath[] = "/org/gnome/SessionManager/Client7";
// Handed out by Inhibit, so a later "Uninhibit 42" proves that the session gave back the cookie it
// had received.
constexpr guint32 kCookie = 42;

// What the stand-in manager was told, one line per call.
struct FakeManager {
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint owner = 0;
  std::vector<guint> objects;
  // Set from the main loop once the bus grants the name. The tests wait for it before they build a
  // session, since the client finds the manager by that name.
  bool named = false;
  std::vector<std::string> calls;

  // Serves both interfaces and tells the calls apart by method name alone. Returning a value uses
  // up the invocation, so each path must do it exactly once; that is why the two methods with a
  // result return early instead of reaching the empty reply at the end.
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeManager*>(data);
    const std::string name = method;
    if (name == "RegisterClient") {
      const char *app = nullptr, *startup = nullptr;
      // With "&s" the pointers borrow from params and hold only during this call, so the text is
      // copied into the recorded line.
      g_variant_get(params, "(&s&s)", &app, &startup);
      self->calls.push_back(std::string("RegisterClient ") + app);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kClientPath));
      return;
    }
    if (name == "Inhibit") {
      const char *app = nullptr, *reason = nullptr;
      guint32 xid = 0, flags = 0;
      g_variant_get(params, "(&su&su)", &app, &xid, &reason, &flags);
      self->calls.push_back("Inhibit " + std::string(reason) + " xid " + std::to_string(xid) + " flags " + std::to_string(flags));
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", kCookie));
      return;
    }
    if (name == "Uninhibit") {
      guint32 cookie = 0;
      g_variant_get(params, "(u)", &cookie);
      self->calls.push_back("Uninhibit " + std::to_string(cookie));
    } else if (name == "EndSessionResponse") {
      gboolean ok = FALSE;
      // The null pointer skips the second argument: the reason is part of the signature but is not
      // recorded.
      g_variant_get(params, "(b&s)", &ok, nullptr);
      self->calls.push_back(ok ? "EndSessionResponse ok" : "EndSessionResponse not ok");
    } else {
      self->calls.push_back(name);
    }
    // A null value stands for the empty tuple, which fits the methods declared without a result.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Returns false when there is no session bus to reach, and the tests then skip. True does not
  // yet mean that the name is owned: that news arrives through the main loop and sets `named`.
  bool start() {
    g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return false;
    // A connection of its own, not the shared one of g_bus_get_sync, gives the manager its own
    // identity on the bus. The message-bus flag makes GDBus say hello to the daemon, without which
    // no name could be owned.
    bus = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus) return false;
    node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    objects.push_back(g_dbus_connection_register_object(bus, "/org/gnome/SessionManager", node->interfaces[0], &vtable,
                                                        this, nullptr, nullptr));
    objects.push_back(g_dbus_connection_register_object(bus, kClientPath, node->interfaces[1], &vtable, this, nullptr, nullptr));
    owner = g_bus_own_name_on_connection(
        bus, "org.gnome.SessionManager", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer data) { static_cast<FakeManager*>(data)->named = true; }, nullptr, this,
        nullptr);
    return true;
  }

  // A null destination broadcasts the signal, so it reaches the session only if that has
  // subscribed to the client path. Delivery needs turns of the main loop.
  void end_session() {
    g_dbus_connection_emit_signal(bus, nullptr, kClientPath, "org.gnome.SessionManager.ClientPrivate", "EndSession",
                                  g_variant_new("(u)", 0u), nullptr);
  }

  bool told(const std::string& line) const {
    for (const auto& c : calls)
      if (c == line) return true;
    return false;
  }

  // The name and the objects are given up while the connection is still held, and its reference
  // goes last. The checks cover a start() that returned early and left the fields at null or zero.
  ~FakeManager() {
    if (owner) g_bus_unown_name(owner);
    for (guint id : objects) g_dbus_connection_unregister_object(bus, id);
    if (node) g_dbus_node_info_unref(node);
    if (bus) g_object_unref(bus);
  }
};

// Runs the main loop until `done` holds, for a generous time at most.
bool spin_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // FALSE keeps the iteration from blocking, so the deadline is still looked at when no event
    // ever comes.
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

TEST(DesktopSession, HoldsTheLogoutWhileUnsavedContentIsHeldAndAnswersTheEndOnceTheWindowHasGone) {
  FakeManager manager;
  if (!manager.start()) GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(spin_until([&] { return manager.named; }));

  int ends = 0;
  DesktopSession session("fr.mirabou.test", [&] { ++ends; });
  ASSERT_TRUE(spin_until([&] { return session.registered(); }));
  EXPECT_TRUE(manager.told("RegisterClient fr.mirabou.test"));

  session.hold_logout(true, "changes are not saved", 77);
  ASSERT_TRUE(spin_until([&] { return manager.told("Inhibit changes are not saved xid 77 flags 1"); }));
  // Held already: a second report asks nothing more.
  session.hold_logout(true, "changes are not saved", 77);
  session.hold_logout(false, "", 77);
  ASSERT_TRUE(spin_until([&] { return manager.told("Uninhibit 42"); }));
  // One sender's messages arrive in order, so once "Uninhibit 42" is recorded a second Inhibit
  // would be in the list too. The prefix is case-sensitive and does not match "Uninhibit".
  EXPECT_EQ(std::count_if(manager.calls.begin(), manager.calls.end(), [](const std::string& c) { return c.starts_with("Inhibit"); }), 1);

  manager.end_session();
  ASSERT_TRUE(spin_until([&] { return ends == 1; }));
  // The manager waits for the window to go (the page's saves first).
  EXPECT_FALSE(manager.told("EndSessionResponse ok"));
  session.ended();
  ASSERT_TRUE(spin_until([&] { return manager.told("EndSessionResponse ok"); }));
  manager.end_session();
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(ends, 1);
}

TEST(DesktopSession, AHoldLetGoWhileTheManagerIsStillAnsweringIsLetGoOnItsAnswer) {
  FakeManager manager;
  if (!manager.start()) GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(spin_until([&] { return manager.named; }));
  DesktopSession session("fr.mirabou.test", [] {});
  // Both calls are made without a turn of the main loop between them, so the release comes before
  // any answer to the hold can be handled.
  session.hold_logout(true, "typed text", 0);
  session.hold_logout(false, "", 0);
  // The cookie is known only from the manager's answer, so this line shows that the release was
  // kept until then and not lost.
  ASSERT_TRUE(spin_until([&] { return manager.told("Uninhibit 42"); }));
}

}  // namespace
}  // namespace mb
