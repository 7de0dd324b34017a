#pragma once
// One program per user at a time: a second start asks the running program to bring its window to
// the front and ends, instead of opening the same database a second time. The desktop's usual
// unique name on the session bus finds the running program; a lock file in the data folder, held
// until the process has ended, keeps a second one away (also where there is no session bus).
//
// A program that is closing gives up its name first and keeps the lock until its database is
// closed. A start that meets it (it answers that its window is going, or it no longer has the
// name but still the lock) waits for it to end, a few seconds at most, and then starts normally.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/platform/files.hpp"

namespace mb {

class SingleInstance {
 public:
  // `not_ended`: the data folder stayed locked by another program (closing, or running without a
  // session bus) for the whole wait.
  enum class Role { primary, already_running, not_ended };

  // How long a start waits for a closing program to end.
  static constexpr std::chrono::seconds kClosingWait{10};

  // Claims the program's unique name and the data folder's lock. When a running program holds
  // them, it has brought its window to the front and the role is `already_running`.
  static std::unique_ptr<SingleInstance> claim(const std::string& app_id, const std::filesystem::path& data_folder,
                                               std::chrono::milliseconds closing_wait = kClosingWait);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }
  // Called on the main loop when a later start asks for the window; answers false when the window
  // is going (the later start then waits for this program to end).
  void on_activate(std::function<bool()> present);
  // Gives the name up (the window is gone); the lock stays until the process ends.
  void step_down();

 private:
  SingleInstance() = default;
  enum class BusOutcome { primary, presented, closing, no_bus };
  // Takes the name, or asks its holder for the window when `ask_holder`.
  BusOutcome join_bus(const std::string& app_id, bool ask_holder);

  struct Bus;
  std::unique_ptr<Bus> bus_;
  UniqueFd lock_fd_;
  Role role_ = Role::primary;
  std::function<bool()> present_;
};

}  // namespace mb
