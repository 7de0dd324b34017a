#include "framework/commands/excerpt.hpp"

#include "framework/commands/unicode_text.hpp"

namespace mb {

namespace {

constexpr std::size_t kMaxCharBytes = 4;

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string excerpt(std::string_view text) {
  // A character takes at most four bytes, so this much always holds the characters kept, and a
  // text of megabytes is never decoded whole.
  const std::size_t window = kExcerptChars * kMaxCharBytes;
  const std::string valid = utf8_lossy(text.substr(0, window));
  std::size_t end = 0;
  for (std::size_t chars = 0; end < valid.size() && chars < kExcerptChars; ++chars)
    do ++end;
    while (end < valid.size() && continuation(static_cast<unsigned char>(valid[end])));
  if (end == valid.size() && text.size() <= window) return valid;
  return valid.substr(0, end) + "…";
}

}  // namespace mb
