/*
 * Records how far each sign-in's listener has got, so that another thread can wait for it. The
 * listener's steps go through update, which writes the record under the mutex and wakes the
 * waiters; wait_listening sleeps until the state's newest record has left claiming.
 */
#include "oauth/loopback_readiness.hpp"

#include <algorithm>

namespace mb::oauth {

LoopbackReadiness& LoopbackReadiness::process() {
  static LoopbackReadiness* readiness = new LoopbackReadiness;
  return *readiness;
}

LoopbackReadiness::Call* LoopbackReadiness::find(const std::string& state) {
  // The newest call of a state is the one asked about.
  const auto it = std::find_if(calls_.rbegin(), calls_.rend(), [&](const Call& c) { return c.state == state; });
  return it == calls_.rend() ? nullptr : &*it;
}

void LoopbackReadiness::update(const std::string& state, Phase phase, std::optional<std::string> error) {
  {
    std::lock_guard lock(mutex_);
    // Claiming adds a record even for a known state, so an earlier outcome is not taken for the
    // new call's.
    Call* call = phase == Phase::claiming ? nullptr : find(state);
    if (!call) {
      calls_.push_back({state, Phase::claiming, std::nullopt});
      // A 17th record pushes out the oldest, never the one just added.
      if (calls_.size() > kRemembered) calls_.pop_front();
      call = &calls_.back();
    }
    call->phase = phase;
    call->error = std::move(error);
  }
  changed_.notify_all();
}

void LoopbackReadiness::starting(const std::string& state) { update(state, Phase::claiming, std::nullopt); }
void LoopbackReadiness::listening(const std::string& state) { update(state, Phase::listening, std::nullopt); }
void LoopbackReadiness::ended(const std::string& state, std::optional<std::string> error) {
  update(state, Phase::ended, std::move(error));
}

std::optional<std::string> LoopbackReadiness::wait_listening(const std::string& state, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  const Call* call = nullptr;
  // Looked up again at each wake, as records may have been dropped; the lock, still held
  // afterwards, keeps call valid.
  const bool settled = changed_.wait_for(lock, wait, [&] {
    call = find(state);
    return call && call->phase != Phase::claiming;
  });
  if (!settled) return std::string("oauth_internal:the listener did not start");
  return call->phase == Phase::listening ? std::nullopt : call->error;
}

}  // namespace mb::oauth
