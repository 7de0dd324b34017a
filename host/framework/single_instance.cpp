#include "framework/single_instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <iostream>

namespace mb {

struct SingleInstance::Bus {
  GApplication* app = nullptr;
  ~Bus() {
    if (app) g_object_unref(app);
  }
};

namespace {

// Held open for the life of the process: the kernel releases the lock when it ends, even killed.
int lock_data_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const int fd = ::open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -2;
  }
  return fd;
}

void on_app_activate(GApplication*, gpointer data) {
  auto* present = static_cast<std::function<void()>*>(data);
  if (*present) (*present)();
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& app_id, const std::filesystem::path& data_folder) {
  std::unique_ptr<SingleInstance> self(new SingleInstance());
  self->bus_ = std::make_unique<Bus>();
  if (g_application_id_is_valid(app_id.c_str())) {
    GApplication* app = g_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    GError* error = nullptr;
    if (g_application_register(app, nullptr, &error)) {
      if (g_application_get_is_remote(app)) {
        // The running program gets "activate" and presents its window.
        g_application_activate(app);
        g_application_quit(app);
        g_object_unref(app);
        self->role_ = Role::already_running;
        return self;
      }
      g_signal_connect(app, "activate", G_CALLBACK(on_app_activate), &self->present_);
      self->bus_->app = app;
    } else {
      // No session bus: the lock file alone keeps a second program away.
      g_clear_error(&error);
      g_object_unref(app);
    }
  }
  self->lock_fd_ = lock_data_folder(data_folder);
  if (self->lock_fd_ == -2) self->role_ = Role::already_running;
  return self;
}

SingleInstance::~SingleInstance() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void SingleInstance::on_activate(std::function<void()> present) { present_ = std::move(present); }

}  // namespace mb
