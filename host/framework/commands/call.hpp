#pragma once
// One call from the interface to the host: a name, its JSON arguments and a reply channel.
#include <optional>
#include <stdexcept>
#include <string>

#include "framework/commands/failure.hpp"
#include "framework/commands/reply.hpp"

namespace mb {

struct Call {
  std::string name;
  json args = json::object();
  // Set when the page sent raw bytes instead of a JSON argument object.
  std::optional<std::string> bytes;
  std::string window = "main";
  ReplyOnce reply;
};

// The deepest nesting of arrays and objects read from the page or from a service. Deeper values are
// refused while they are parsed: copying, printing or binding them recurses once per level.
inline constexpr int kMaxJsonDepth = 64;

// A failure the command answers as it is: its kind, and its text as the detail.
class CommandError : public std::runtime_error {
 public:
  CommandError(FailureKind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
  FailureKind kind() const { return kind_; }
  Failure failure() const { return {kind_, what()}; }

 private:
  FailureKind kind_;
};

}  // namespace mb
