#pragma once
// The answer channel of one call. A reply can be answered once: answering consumes it, it cannot
// be copied, and one that is dropped unanswered answers the failure {internal, "internal error: no
// answer"} itself, so the page's promise always settles.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "framework/commands/failure.hpp"

namespace mb {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

inline constexpr const char* kNoAnswerText = "internal error: no answer";

// A value's JSON text, written from the start inside the page's {"ok":…} envelope, so that a large
// answer (a select's rows) becomes the text the page receives without being copied again.
class AnswerText {
 public:
  AnswerText() : text_(kOpen) {}
  // The value's text is appended here.
  std::string& out() { return text_; }
  // The value written so far.
  std::string_view value() const { return std::string_view(text_).substr(kOpen.size()); }
  // Closes the envelope and hands over the buffer: {"ok":<value>}.
  std::string page_text() && {
    text_ += '}';
    return std::move(text_);
  }

 private:
  static constexpr std::string_view kOpen = "{\"ok\":";
  std::string text_;
};

class ReplyOnce {
 public:
  // Ordered, so that objects keep their key order on the way to the page (result rows).
  using Resolve = std::function<void(ojson)>;
  using Reject = std::function<void(Failure)>;
  // Takes a value already written as JSON text.
  using ResolveText = std::function<void(AnswerText)>;

  ReplyOnce() = default;  // answers nobody
  ReplyOnce(Resolve resolve, Reject reject, ResolveText resolve_text = nullptr)
      : resolve_(std::move(resolve)), reject_(std::move(reject)), resolve_text_(std::move(resolve_text)) {}
  ReplyOnce(ReplyOnce&& other) noexcept;
  ReplyOnce& operator=(ReplyOnce&& other) noexcept;
  ReplyOnce(const ReplyOnce&) = delete;
  ReplyOnce& operator=(const ReplyOnce&) = delete;
  ~ReplyOnce();

  // Each answers and leaves the reply empty; call as std::move(reply).resolve(v).
  void resolve(ojson value) &&;
  void reject(Failure failure) &&;
  // Answers with a value already written as JSON text, so that a large answer is written where it
  // is made, off the main loop, and crosses it as one string. A reply that takes only values gets
  // the text parsed.
  void resolve_text(AnswerText text) &&;

  // True until answered or moved from.
  bool pending() const { return static_cast<bool>(reject_); }

 private:
  void drop_unanswered() noexcept;
  void clear();
  Resolve resolve_;
  Reject reject_;
  ResolveText resolve_text_;
};

// A reply that may be answered from any thread: the answer (or the no-answer text, if it is
// dropped) travels to the main loop, where `reply` is answered.
ReplyOnce via_main_loop(ReplyOnce reply);

// The text a page receives for one call: {"ok":<value>} or {"err":{"kind":"<kind>","detail":"<text>"}}.
std::string ok_envelope(std::string_view value_json);
std::string err_envelope(const Failure& failure);

// A reply for a transport that carries text (the window, the test bridge): `send` gets the page's
// text, whichever way the call is answered; an answer given as text is sent in its own buffer.
ReplyOnce text_reply(std::function<void(std::string)> send);

}  // namespace mb
