#pragma once
// One sign-in listener at a time holds the loopback port. Every call of the listener is numbered
// on arrival; the newest call wins: an older holder gives the port up at its next poll, and an
// older call still waiting for the port gives up when it is woken.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mb::oauth {

class LoopbackGate {
 public:
  enum class Outcome { claimed, superseded, busy };
  struct Claim {
    Outcome outcome;
    std::uint64_t generation;
  };

  // The gate of the process. It is never destroyed: a listener thread may still use it while the
  // process ends.
  static LoopbackGate& process();

  // Numbers a new call and waits, at most `wait`, for the port to be free.
  Claim claim(std::chrono::milliseconds wait);
  // True once a newer call has arrived.
  bool superseded(std::uint64_t generation);
  // Frees the port if `generation` still holds it, and wakes every waiting call.
  void release(std::uint64_t generation);

  // Releases the port on every way out of its scope, exceptions included.
  class Hold {
   public:
    Hold(LoopbackGate& gate, std::uint64_t generation) : gate_(gate), generation_(generation) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { gate_.release(generation_); }

   private:
    LoopbackGate& gate_;
    std::uint64_t generation_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool active_ = false;
  std::uint64_t active_generation_ = 0;
  std::uint64_t latest_generation_ = 0;
  std::uint64_t next_generation_ = 0;
};

}  // namespace mb::oauth
