/*
 * Trims Unicode white space from both ends of UTF-8 text and lowercases it with ICU. Malformed
 * bytes stop the trimming and are kept, and a failed conversion gives the text back unchanged, so
 * neither function reports an error.
 */
#include "framework/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <memory>

namespace mb {

namespace {

// Reads the code point starting at `i`; returns -1 for an invalid sequence.
UChar32 next_code_point(std::string_view text, std::size_t& i) {
  UChar32 c;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t pos = static_cast<int32_t>(i);
  U8_NEXT(s, pos, static_cast<int32_t>(text.size()), c);
  i = static_cast<std::size_t>(pos);
  return c;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    const UChar32 c = next_code_point(text, next);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back to the first byte of the last code point.
    std::size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    // The decoded character must end exactly at end. In "x", a space and a stray 0x80 byte,
    // stepping back lands on the space, which ends one byte early; without this check the stray
    // byte would be cut with it.
    std::size_t after = lead;
    const UChar32 c = next_code_point(text, after);
    if (c < 0 || after != end || !u_isUWhiteSpace(c)) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

std::string to_lower_full(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: language-neutral rules, with the context-sensitive final sigma.
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  // Lowercasing can lengthen text: twenty U+0130 take 40 bytes and become 60, more than the 56
  // reserved here. ICU then reports the needed size, and the second attempt uses it.
  std::string out(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    const int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::string(text);
}

}  // namespace mb
