#include "framework/platform/single_instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "framework/platform/files.hpp"
#include "framework/platform/gref.hpp"

namespace mb {

namespace {

// The running program's answer to a later start: true when it has brought its window to the
// front, false when its window is going.
constexpr char kIntrospection[] =
    "<node><interface name='fr.mirabou.Instance'><method name='Present'>"
    "<arg type='b' name='presented' direction='out'/></method></interface></node>";
constexpr char kInterface[] = "fr.mirabou.Instance";
// A program still starting answers once its window is up.
constexpr int kPresentTimeoutMs = 10000;
constexpr auto kLockPoll = std::chrono::milliseconds(50);

void on_present(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                GDBusMethodInvocation* invocation, gpointer data) {
  auto* present = static_cast<std::function<bool()>*>(data);
  const bool presented = *present && (*present)();
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", presented));
}

const GDBusInterfaceVTable kVTable = {on_present, nullptr, nullptr, {}};

// Held open for the life of the process: the kernel releases the lock when it ends, even killed.
// No descriptor when the file cannot be made (left to the first use of the folder); nothing at all
// when another program held the lock for the whole wait.
std::optional<UniqueFd> lock_data_folder(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  UniqueFd fd(::open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return fd;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kLockPoll);
  }
  return fd;
}

}  // namespace

struct SingleInstance::Bus {
  GRef<GApplication> app;
  guint object_id = 0;

  // Unregistering the answer and dropping the application gives the name back to the bus.
  void release() {
    if (object_id != 0) g_dbus_connection_unregister_object(g_application_get_dbus_connection(app.get()), object_id);
    object_id = 0;
    app.reset();
  }
  ~Bus() { release(); }
};

SingleInstance::BusOutcome SingleInstance::join_bus(const std::string& app_id, bool ask_holder) {
  if (!g_application_id_is_valid(app_id.c_str())) return BusOutcome::no_bus;
  GRef<GApplication> owned(g_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GApplication* app = owned.get();
  GOwned<GError> error;
  if (!g_application_register(app, nullptr, out_arg(error))) {
    // No session bus: the lock file alone keeps a second program away.
    return BusOutcome::no_bus;
  }
  GDBusConnection* connection = g_application_get_dbus_connection(app);
  const char* path = g_application_get_dbus_object_path(app);
  if (!g_application_get_is_remote(app)) {
    const GOwned<GDBusNodeInfo> node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    bus_->object_id = g_dbus_connection_register_object(connection, path, node->interfaces[0], &kVTable, &present_,
                                                        nullptr, nullptr);
    bus_->app = std::move(owned);
    return BusOutcome::primary;
  }
  BusOutcome outcome = BusOutcome::closing;
  if (ask_holder) {
    const GOwned<GVariant> reply(g_dbus_connection_call_sync(connection, app_id.c_str(), path, kInterface, "Present",
                                                             nullptr, G_VARIANT_TYPE("(b)"),
                                                             G_DBUS_CALL_FLAGS_NO_AUTO_START, kPresentTimeoutMs,
                                                             nullptr, out_arg(error)));
    if (reply) {
      gboolean presented = FALSE;
      g_variant_get(reply.get(), "(b)", &presented);
      if (presented) outcome = BusOutcome::presented;
    } else if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
               g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
               g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE)) {
      // An earlier version of the program, without the answer: the plain activation asks it.
      g_application_activate(app);
      g_dbus_connection_flush_sync(connection, nullptr, nullptr);
      outcome = BusOutcome::presented;
    }
    // Otherwise it did not answer in time or left the bus meanwhile: it is going.
  }
  return outcome;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& app_id, const std::filesystem::path& data_folder,
                                                      std::chrono::milliseconds closing_wait) {
  std::unique_ptr<SingleInstance> self(new SingleInstance());
  self->bus_ = std::make_unique<Bus>();
  const BusOutcome outcome = self->join_bus(app_id, true);
  if (outcome == BusOutcome::presented) {
    self->role_ = Role::already_running;
    return self;
  }
  // A program that has given up its name, or answered that its window is going, still holds the
  // lock until it has ended.
  auto lock = lock_data_folder(data_folder, closing_wait);
  if (!lock) {
    self->role_ = Role::not_ended;
    return self;
  }
  self->lock_fd_ = std::move(*lock);
  // The closing program is gone and its name free: later starts come to this one. Should another
  // start have taken the name meanwhile, it waits for this lock and gives up; this one goes on.
  if (outcome == BusOutcome::closing) self->join_bus(app_id, false);
  return self;
}

SingleInstance::~SingleInstance() {
  bus_->release();
}

void SingleInstance::on_activate(std::function<bool()> present) { present_ = std::move(present); }

void SingleInstance::step_down() {
  bus_->release();
  present_ = nullptr;
}

}  // namespace mb
