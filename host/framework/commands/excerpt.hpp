#pragma once
// What an error text may repeat of a text that came from outside: a call's argument, a service's
// or a server's answer, a name read from a file. The error travels to the page, is shown in a
// toast and may be logged, so however long the text, only its start is quoted.
#include <cstddef>
#include <string>
#include <string_view>

namespace mb {

inline constexpr std::size_t kExcerptChars = 200;

// The first `kExcerptChars` characters of `text` as valid UTF-8 (an invalid sequence counts as one
// character, shown as U+FFFD), followed by "…" when something was left out.
std::string excerpt(std::string_view text);

}  // namespace mb
