#pragma once
// The answer channel of one call. A reply can be answered once: answering consumes it, it cannot
// be copied, and one that is dropped unanswered answers "internal error: no answer" itself, so the
// page's promise always settles.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace mb {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

inline constexpr const char* kNoAnswerText = "internal error: no answer";

class ReplyOnce {
 public:
  // Ordered, so that objects keep their key order on the way to the page (result rows).
  using Resolve = std::function<void(ojson)>;
  using Reject = std::function<void(std::string)>;

  ReplyOnce() = default;  // answers nobody
  ReplyOnce(Resolve resolve, Reject reject) : resolve_(std::move(resolve)), reject_(std::move(reject)) {}
  ReplyOnce(ReplyOnce&& other) noexcept;
  ReplyOnce& operator=(ReplyOnce&& other) noexcept;
  ReplyOnce(const ReplyOnce&) = delete;
  ReplyOnce& operator=(const ReplyOnce&) = delete;
  ~ReplyOnce();

  // Each answers and leaves the reply empty; call as std::move(reply).resolve(v).
  void resolve(ojson value) &&;
  void reject(std::string error) &&;

  // True until answered or moved from.
  bool pending() const { return static_cast<bool>(reject_); }

 private:
  void drop_unanswered() noexcept;
  Resolve resolve_;
  Reject reject_;
};

// A reply that may be answered from any thread: the answer (or the no-answer text, if it is
// dropped) travels to the main loop, where `reply` is answered.
ReplyOnce via_main_loop(ReplyOnce reply);

}  // namespace mb
