#pragma once
// One program per user at a time: a second start asks the running program to bring its window to
// the front and ends, instead of opening the same database a second time. The desktop's usual
// unique name on the session bus decides; a lock file in the data folder also holds where there
// is no session bus.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mb {

class SingleInstance {
 public:
  enum class Role { primary, already_running };

  // Claims the program's unique name and the data folder's lock. When another program holds
  // them, it has been asked to come to the front and the role is `already_running`.
  static std::unique_ptr<SingleInstance> claim(const std::string& app_id, const std::filesystem::path& data_folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }
  // Called on the main loop when a later start asks for the window.
  void on_activate(std::function<void()> present);

 private:
  SingleInstance() = default;
  struct Bus;
  std::unique_ptr<Bus> bus_;
  int lock_fd_ = -1;
  Role role_ = Role::primary;
  std::function<void()> present_;
};

}  // namespace mb
