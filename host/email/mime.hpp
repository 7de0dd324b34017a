#pragma once
// The report message in Internet mail form: headers that never carry a raw control character,
// a multipart/mixed body with a UTF-8 text part and one attachment, and the SMTP DATA framing.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "email/mailbox.hpp"

namespace mb::email {

struct Attachment {
  std::string filename;
  std::string content_type;
  std::string bytes;
};

struct MessageParts {
  Mailbox from;
  std::vector<Mailbox> to;
  std::string subject;
  std::string body;  // any line ends; written with CRLF
  Attachment attachment;
};

// The whole message with CRLF line ends, dated `now`, parts separated by `boundary`.
std::string build_message(const MessageParts& parts, std::time_t now, const std::string& boundary,
                          const std::string& message_id);

// 40 random ASCII letters and digits.
std::string random_boundary();

// "<random@domain of the sender>": receivers score mail without an identifier as spam, and a
// provider's relay does not always add one.
std::string new_message_id(std::string_view sender_address);

std::string base64_encode(std::string_view data);
// Lenient: characters outside the alphabet are skipped.
std::string base64_decode(std::string_view text);

// The DATA payload: lines starting with "." get a second one, and the closing "." line follows.
std::string dot_stuffed(std::string_view message);

}  // namespace mb::email
