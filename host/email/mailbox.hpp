#pragma once
// Mailboxes as people write them: "jeanne@exemple.fr" or "Jeanne Dupont <jeanne@exemple.fr>",
// after the mailbox grammar of Internet mail with UTF-8 allowed in names and addresses.
#include <stdexcept>
#include <string>
#include <string_view>

namespace mb::email {

struct Mailbox {
  std::string name;     // display name without quotes; empty when there is none
  std::string address;  // local part "@" domain
};

// Its text is one of "Invalid input", "Invalid email user", "Invalid email domain".
class AddressError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Mailbox parse_mailbox(std::string_view text);

}  // namespace mb::email
