/*
 * Holds a call to one answer through two callbacks: resolve and reject each clear both before
 * invoking one, and pending looks at reject_ alone. Destruction and move assignment go through
 * drop_unanswered, which rejects what is still pending. via_main_loop wraps a reply in another
 * whose callbacks post the answer to the main loop.
 */
#include "reply.hpp"

#include <iostream>
#include <memory>

#include "main_loop.hpp"

namespace mb {

ReplyOnce::ReplyOnce(ReplyOnce&& other) noexcept
    : resolve_(std::move(other.resolve_)), reject_(std::move(other.reject_)) {
  // A moved-from std::function has an unspecified state; without the reset, pending could stay
  // true and other would answer again.
  other.resolve_ = nullptr;
  other.reject_ = nullptr;
}

ReplyOnce& ReplyOnce::operator=(ReplyOnce&& other) noexcept {
  if (this != &other) {
    drop_unanswered();
    resolve_ = std::move(other.resolve_);
    reject_ = std::move(other.reject_);
    other.resolve_ = nullptr;
    other.reject_ = nullptr;
  }
  return *this;
}

ReplyOnce::~ReplyOnce() { drop_unanswered(); }

void ReplyOnce::drop_unanswered() noexcept {
  if (!pending()) return;
  std::cerr << "[command] a call was left unanswered\n";
  try {
    std::move(*this).reject(kNoAnswerText);
  } catch (...) {
    // A destructor must not throw; the page side has nothing more to hear from us.
  }
}

void ReplyOnce::resolve(ojson value) && {
  if (!pending()) return;
  Resolve resolve = std::move(resolve_);
  resolve_ = nullptr;
  reject_ = nullptr;
  resolve(std::move(value));
}

void ReplyOnce::reject(std::string error) && {
  if (!pending()) return;
  Reject reject = std::move(reject_);
  resolve_ = nullptr;
  reject_ = nullptr;
  reject(std::move(error));
}

ReplyOnce via_main_loop(ReplyOnce reply) {
  // Both functions share the one reply; whichever runs first takes it.
  auto shared = std::make_shared<ReplyOnce>(std::move(reply));
  return ReplyOnce(
      [shared](ojson value) {
        // The posted task holds shared, so the inner reply outlives the wrapper until the loop
        // runs it.
        post_main([shared, v = std::move(value)]() mutable { std::move(*shared).resolve(std::move(v)); });
      },
      [shared](std::string error) {
        post_main([shared, e = std::move(error)]() mutable { std::move(*shared).reject(std::move(e)); });
      });
}

}  // namespace mb
