#pragma once
// Reading the AI service's answers: text decoding, status lines, the error envelope and the
// JSON object inside a chat message.
#include <optional>
#include <string>
#include <string_view>

#include "framework/commands/call.hpp"
#include "framework/commands/excerpt.hpp"
#include "framework/commands/unicode_text.hpp"

namespace mb::ai {

using mb::utf8_lossy;

// What of an error answer's body is shown to the user: its text without markup (an error page of a
// proxy is HTML), as an excerpt (see excerpt.hpp).
std::string error_excerpt(std::string_view text);

// "429 Too Many Requests"; a code without a registered phrase reads "599 <unknown status code>".
std::string status_line(long status);

// The part of `text` from its first "{" to its last "}", or the whole text when there is none.
std::string_view extract_json_object(std::string_view text);

// The error message of an error answer: `error`.`message`, else the top-level `message`,
// whatever its kind; nothing when the body is not JSON or holds neither.
std::optional<json> api_error_message(const std::optional<json>& body);

}  // namespace mb::ai
