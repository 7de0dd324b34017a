#pragma once
// One call from the interface to the host: a name, its JSON arguments and a reply channel.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace mb {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Answers a call exactly once. Both functions must be called on the main loop thread;
// code running elsewhere goes through `answer_on_main` (main_loop.hpp).
struct Reply {
  // Ordered, so that objects keep their key order on the way to the page (result rows).
  std::function<void(ojson)> resolve;
  std::function<void(std::string)> reject;
};

struct Call {
  std::string name;
  json args = json::object();
  // Set when the page sent raw bytes instead of a JSON argument object.
  std::optional<std::string> bytes;
  std::string window = "main";
  Reply reply;
};

// The deepest nesting of arrays and objects read from the page or from a service. Deeper values are
// refused while they are parsed: copying, printing or binding them recurses once per level.
inline constexpr int kMaxJsonDepth = 64;

// A failure whose text is shown to the caller as is.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace mb
