#pragma once
// Whether the listener started for a sign-in holds its port yet. The interface opens the browser
// only once it does: a browser sent to the provider before that could come back to nobody, or to
// whatever other program holds the port, and when the port cannot be had the user is told so
// instead of being sent to sign in for nothing. Calls are known by their expected state, a fresh
// random value per sign-in.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace mb::oauth {

class LoopbackReadiness {
 public:
  // The readiness of the process. Never destroyed, like the gate.
  static LoopbackReadiness& process();

  // The listener's own steps: it starts claiming the port, it holds it, it has ended (with the
  // error text it answers, or none when it answered a code).
  void starting(const std::string& state);
  void listening(const std::string& state);
  void ended(const std::string& state, std::optional<std::string> error);

  // Waits at most `wait` for the listener of `state` to hold the port. Nothing when it does (or
  // has already answered a code); else the error text it ended with, or "oauth_internal:…" when
  // no such listener showed up in time.
  std::optional<std::string> wait_listening(const std::string& state, std::chrono::milliseconds wait);

 private:
  enum class Phase { claiming, listening, ended };
  struct Call {
    std::string state;
    Phase phase = Phase::claiming;
    std::optional<std::string> error;
  };
  // Only the newest calls are remembered: a question comes right after its own call starts.
  static constexpr std::size_t kRemembered = 16;

  Call* find(const std::string& state);
  void update(const std::string& state, Phase phase, std::optional<std::string> error);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Call> calls_;
};

}  // namespace mb::oauth
