#pragma once
// One call from the interface to the host: a name, its JSON arguments and a reply channel.
#include <optional>
#include <stdexcept>
#include <string>

#include "reply.hpp"

namespace mb {

struct Call {
  std::string name;
  json args = json::object();
  // Set when the page sent raw bytes instead of a JSON argument object.
  std::optional<std::string> bytes;
  std::string window = "main";
  ReplyOnce reply;
};

// A failure whose text is shown to the caller as is.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace mb
