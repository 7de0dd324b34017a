/*
 * Converts secrets between UTF-8 text and UTF-16LE bytes, one code point at a time. Each direction
 * walks its input twice: the first pass validates and measures, the second fills a buffer of that
 * size through a raw pointer. Both passes use the same reader, and they must go on agreeing on
 * lengths, since the filling pass does not compare its pointer with the buffer's end.
 */
#include "utf16.hpp"

#include <cstdint>

namespace mb {

namespace {

// Reads the code point starting at `i` and moves `i` past it; nullopt on malformed UTF-8
// (overlong forms, encoded surrogates and values past U+10FFFF included).
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t len;
  char32_t cp;
  // Smallest value that needs this length; C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    len = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // Must precede the loop, which reads up to s[i + len - 1]. On failure `i` stays where it was.
  if (i + len > s.size()) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (at(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += len;
  return cp;
}

std::size_t utf8_length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

std::uint16_t unit_at(const SecretBytes& bytes, std::size_t unit) {
  // Low byte first; the caller keeps `unit` below size / 2.
  return static_cast<std::uint16_t>(bytes.data()[2 * unit] | (bytes.data()[2 * unit + 1] << 8));
}

// Reads the code point starting at code unit `i` and moves `i` past it; nullopt on an
// unpaired surrogate.
std::optional<char32_t> next_utf16(const SecretBytes& bytes, std::size_t& i) {
  const std::size_t units = bytes.size() / 2;
  const std::uint16_t u = unit_at(bytes, i);
  if (u < 0xD800 || u > 0xDFFF) {
    ++i;
    return u;
  }
  // Refuses a low surrogate that comes first and a high one with no unit after it.
  if (u > 0xDBFF || i + 1 >= units) return std::nullopt;
  const std::uint16_t low = unit_at(bytes, i + 1);
  if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
  i += 2;
  // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace

std::optional<std::size_t> utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = next_code_point(utf8, i);
    if (!cp) return std::nullopt;
    units += *cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

SecretBytes encode_utf16le(std::string_view utf8) {
  SecretBytes out(2 * utf16_length(utf8).value_or(0));
  std::uint8_t* p = out.data();
  const auto put = [&p](std::uint32_t unit) {
    *p++ = static_cast<std::uint8_t>(unit & 0xFF);
    *p++ = static_cast<std::uint8_t>(unit >> 8);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = next_code_point(utf8, i);
    if (!cp) break;  // not reached for text checked with utf16_length
    if (*cp < 0x10000) {
      put(*cp);
    } else {
      put(0xD800 + ((*cp - 0x10000) >> 10));
      put(0xDC00 + ((*cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::optional<SecretText> decode_utf16le(const SecretBytes& bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const std::size_t units = bytes.size() / 2;
  std::size_t size = 0;
  for (std::size_t i = 0; i < units;) {
    const auto cp = next_utf16(bytes, i);
    if (!cp) return std::nullopt;
    size += utf8_length(*cp);
  }
  SecretText out(size);
  char* p = out.data();
  for (std::size_t i = 0; i < units;) {
    // Dereferenced unchecked because the measuring pass has already read these same units
    // successfully.
    const char32_t cp = *next_utf16(bytes, i);
    const std::size_t len = utf8_length(cp);
    if (len == 1) {
      *p++ = static_cast<char>(cp);
      continue;
    }
    static constexpr unsigned char lead_bits[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Fills from the last byte back, six bits each: for 0x20AC, p[2] is AC, p[1] is 82, and the
    // lead below becomes E2.
    for (std::size_t k = len - 1; k > 0; --k) p[k] = static_cast<char>(0x80 | ((cp >> (6 * (len - 1 - k))) & 0x3F));
    p[0] = static_cast<char>(lead_bits[len] | (cp >> (6 * (len - 1))));
    p += len;
  }
  return out;
}

}  // namespace mb
