/*
 * Carries the answer of one call and makes sure it is given at most once. The answer functions are
 * the only state: whoever answers takes one out and clears the rest, and a reply destroyed or
 * overwritten while still pending rejects itself. `via_main_loop` wraps a reply so that a worker
 * thread can answer it, and `text_reply` turns the outcomes into JSON text for one send function.
 */
#include "framework/commands/reply.hpp"

#include <iostream>
#include <memory>

#include "framework/platform/main_loop.hpp"

namespace mb {

ReplyOnce::ReplyOnce(ReplyOnce&& other) noexcept
    : resolve_(std::move(other.resolve_)),
      reject_(std::move(other.reject_)),
      resolve_text_(std::move(other.resolve_text_)) {
  // A moved-from std::function may still hold its target, so the source is emptied by hand;
  // otherwise both replies could answer.
  other.clear();
}

void ReplyOnce::clear() {
  resolve_ = nullptr;
  reject_ = nullptr;
  resolve_text_ = nullptr;
}

ReplyOnce& ReplyOnce::operator=(ReplyOnce&& other) noexcept {
  if (this != &other) {
    // The call this object held so far is answered before its functions are overwritten.
    drop_unanswered();
    resolve_ = std::move(other.resolve_);
    reject_ = std::move(other.reject_);
    resolve_text_ = std::move(other.resolve_text_);
    other.clear();
  }
  return *this;
}

ReplyOnce::~ReplyOnce() { drop_unanswered(); }

void ReplyOnce::drop_unanswered() noexcept {
  if (!pending()) return;
  std::cerr << "[command] a call was left unanswered\n";
  try {
    std::move(*this).reject({FailureKind::internal, kNoAnswerText});
  } catch (...) {
    // A destructor must not throw; the page side has nothing more to hear from us.
  }
}

void ReplyOnce::resolve(ojson value) && {
  if (!pending()) return;
  // The function is taken out and the reply cleared before the call, so an answer attempted from
  // inside it, or after it throws, finds nothing pending.
  Resolve resolve = std::move(resolve_);
  clear();
  resolve(std::move(value));
}

void ReplyOnce::resolve_text(AnswerText text) && {
  if (!pending()) return;
  // Without a text function the text is parsed and answered as a value. Should parsing throw,
  // nothing has been taken yet and the reply can still be rejected.
  if (!resolve_text_) return std::move(*this).resolve(ojson::parse(text.value()));
  ResolveText resolve = std::move(resolve_text_);
  clear();
  resolve(std::move(text));
}

void ReplyOnce::reject(Failure failure) && {
  if (!pending()) return;
  Reject reject = std::move(reject_);
  clear();
  reject(std::move(failure));
}

ReplyOnce via_main_loop(ReplyOnce reply) {
  // Both functions share the one reply; whichever runs first takes it.
  auto shared = std::make_shared<ReplyOnce>(std::move(reply));
  // The new reply only posts to the main loop, and each posted task keeps the original alive until
  // it has run. Dropping the new reply unanswered posts a rejection the same way.
  return ReplyOnce(
      [shared](ojson value) {
        post_main([shared, v = std::move(value)]() mutable { std::move(*shared).resolve(std::move(v)); });
      },
      [shared](Failure failure) {
        post_main([shared, f = std::move(failure)]() mutable { std::move(*shared).reject(std::move(f)); });
      },
      [shared](AnswerText text) {
        post_main([shared, t = std::move(text)]() mutable { std::move(*shared).resolve_text(std::move(t)); });
      });
}

std::string ok_envelope(std::string_view value_json) {
  AnswerText text;
  text.out() += value_json;
  return std::move(text).page_text();
}

std::string err_envelope(const Failure& failure) {
  const ojson err = {{"kind", std::string(kind_name(failure.kind))}, {"detail", failure.detail}};
  // A detail quoting bytes that are not UTF-8 (a name SQLite echoes back) must still answer.
  return "{\"err\":" + err.dump(-1, ' ', false, json::error_handler_t::replace) + "}";
}

ReplyOnce text_reply(std::function<void(std::string)> send) {
  // The three functions share one `send`; since a reply answers once, at most one of them calls
  // it.
  auto shared = std::make_shared<std::function<void(std::string)>>(std::move(send));
  return ReplyOnce([shared](ojson value) { (*shared)(ok_envelope(value.dump())); },
                   [shared](Failure failure) { (*shared)(err_envelope(failure)); },
                   [shared](AnswerText text) { (*shared)(std::move(text).page_text()); });
}

}  // namespace mb
