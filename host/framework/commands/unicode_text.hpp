#pragma once
// Unicode rules shared by the commands: trimming by the White_Space property (pasted keys, names,
// addresses) and the full lower-case mapping (final sigma included) used to compare addresses and
// file names.
#include <string>
#include <string_view>
#include <vector>

namespace mb {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Removes every White_Space character at both ends of a UTF-8 text; stops at an invalid sequence.
std::string_view trim_white_space(std::string_view text);

// The pieces of a valid UTF-8 text between runs of White_Space characters, empty ones left out.
std::vector<std::string_view> split_white_space(std::string_view text);

// The full Unicode lower-case form of a UTF-8 text (invalid bytes become U+FFFD).
std::string to_lower_full(std::string_view text);

}  // namespace mb
