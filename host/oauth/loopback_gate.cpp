/*
 * Lets one call at a time hold the port: claim numbers the call and waits under the mutex, the
 * holder polls superseded, and release frees the port for a waiter.
 */
#include "oauth/loopback_gate.hpp"

namespace mb::oauth {

LoopbackGate& LoopbackGate::process() {
  static LoopbackGate* gate = new LoopbackGate;
  return *gate;
}

LoopbackGate::Claim LoopbackGate::claim(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  const std::uint64_t mine = next_generation_++;
  latest_generation_ = mine;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // A newer call arriving wakes nobody: a waiting call learns that it was superseded only when a
  // release wakes it.
  while (active_) {
    if (latest_generation_ > mine) return {Outcome::superseded, mine};
    if (std::chrono::steady_clock::now() >= deadline) return {Outcome::busy, mine};
    // A port freed just as the time runs out is still claimed, since a timeout counts only while
    // active_ is set.
    if (released_.wait_until(lock, deadline) == std::cv_status::timeout && active_) return {Outcome::busy, mine};
  }
  active_ = true;
  active_generation_ = mine;
  return {Outcome::claimed, mine};
}

bool LoopbackGate::superseded(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  return latest_generation_ > generation;
}

void LoopbackGate::release(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    // With generation 5 active, release(4) leaves the port held.
    if (active_ && active_generation_ == generation) active_ = false;
  }
  released_.notify_all();
}

}  // namespace mb::oauth
