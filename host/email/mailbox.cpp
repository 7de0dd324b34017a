/*
 * Splits what a person typed into a display name and an address, and throws AddressError at the
 * first rule broken. parse_mailbox checks the encoding, trims the text and finds the angle
 * brackets; parse_display_name then unquotes the name, while parse_address finds the "@" and
 * passes each side to its own check. The address comes back as written, quotes included, whereas
 * the name loses its quotes and escapes. Parsing relies on the UTF-8 check coming first, because
 * later steps look at single bytes.
 */
#include "email/mailbox.hpp"

#include <unicode/utf8.h>

#include <cstring>

#include "framework/platform/socket.hpp"

namespace mb::email {

namespace {

[[noreturn]] void invalid_input() { throw AddressError("Invalid input"); }
[[noreturn]] void invalid_user() { throw AddressError("Invalid email user"); }
[[noreturn]] void invalid_domain() { throw AddressError("Invalid email domain"); }

bool is_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    // U8_NEXT moves i past one character and makes c negative when the bytes are ill-formed or cut
    // short.
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

bool is_wsp(char c) { return c == ' ' || c == '\t'; }
bool is_non_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Letters, digits and the signs allowed in an atom; UTF-8 letters count as letters.
bool is_atext(char c) { return is_alnum(c) || is_non_ascii(c) || (c && std::strchr("!#$%&'*+-/=?^_`{|}~", c)); }

std::string_view trim_wsp(std::string_view s) {
  while (!s.empty() && is_wsp(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_wsp(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a quoted string starting at s[i] == '"'; returns its content, i just past the closing quote.
std::string read_quoted(std::string_view s, std::size_t& i) {
  std::string out;
  // The caller guarantees that s[i] is the opening quote, which the first ++i skips.
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c == '\\') {
      // A backslash is dropped and the next character kept, so \" gives a quote without ending the
      // string; the control character test below still applies to it.
      if (++i >= s.size()) break;
      c = s[i];
    }
    // No control character may reach a header, CR and LF least of all.
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) invalid_input();
    out += c;
  }
  invalid_input();  // unterminated
}

// A phrase: words (atoms, full stops allowed, or quoted strings) joined by single spaces.
std::string parse_display_name(std::string_view s) {
  std::string name;
  std::size_t i = 0;
  while (i < s.size()) {
    if (is_wsp(s[i])) {
      ++i;
      continue;
    }
    std::string word;
    if (s[i] == '"') {
      word = read_quoted(s, i);
    } else {
      const std::size_t start = i;
      while (i < s.size() && (is_atext(s[i]) || s[i] == '.')) ++i;
      // A character that can start no word, such as a comma, stops here; without this test the
      // loop would never advance.
      if (i == start) invalid_input();
      word = std::string(s.substr(start, i - start));
    }
    if (!name.empty()) name += ' ';
    name += word;
  }
  return name;
}

void check_local_part(std::string_view local) {
  if (local.empty() || local.size() > 64) invalid_user();
  if (local.front() == '"') {
    std::size_t i = 0;
    read_quoted(local, i);
    // The closing quote must be the last character: "a b" in quotes passes, but "a"b does not.
    if (i != local.size()) invalid_user();
    return;
  }
  // Only the ends are tested, since parse_address has already refused two full stops in a row.
  if (local.front() == '.' || local.back() == '.') invalid_user();
  for (char c : local)
    if (!is_atext(c) && c != '.') invalid_user();
}

void check_domain(std::string_view domain) {
  if (domain.empty() || domain.size() > 255) invalid_domain();
  if (domain.front() == '[') {
    // A lone "[" fails here too, so the literal below has at least two characters and size() - 2
    // cannot wrap.
    if (domain.back() != ']') invalid_domain();
    std::string literal(domain.substr(1, domain.size() - 2));
    const bool v6 = literal.rfind("IPv6:", 0) == 0 && is_ipv6_address(literal.substr(5));
    if (!v6 && !is_ipv4_address(literal)) invalid_domain();
    return;
  }
  std::size_t start = 0;
  // With <= a trailing full stop gives one more, empty label, which is refused: for "exemple.fr."
  // start reaches 11, the size.
  while (start <= domain.size()) {
    std::size_t end = domain.find('.', start);
    if (end == std::string_view::npos) end = domain.size();
    const std::string_view label = domain.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') invalid_domain();
    for (char c : label)
      if (!is_alnum(c) && !is_non_ascii(c) && c != '-') invalid_domain();
    start = end + 1;
  }
}

std::string parse_address(std::string_view s) {
  if (s.empty() || s.find("..") != std::string_view::npos) invalid_input();
  // Locate the "@" that separates the parts, skipping a quoted local part.
  std::size_t at = std::string_view::npos;
  std::size_t i = 0;
  if (s.front() == '"') {
    read_quoted(s, i);
    if (i >= s.size() || s[i] != '@') invalid_input();
    // The scan resumes on this "@", so spaces and signs inside the quoted part are not tested
    // again.
    at = i;
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    // Inside a bracketed domain the sign test is left to check_domain, but spaces and control
    // characters are still refused.
    const bool in_literal = at != std::string_view::npos && at + 1 < s.size() && s[at + 1] == '[';
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) invalid_input();
    if (!in_literal && std::strchr(",;<>()\"\\", c)) invalid_input();
    if (c == '@') {
      if (at != std::string_view::npos && at != i) invalid_input();
      at = i;
    }
  }
  if (at == std::string_view::npos) invalid_input();
  check_local_part(s.substr(0, at));
  check_domain(s.substr(at + 1));
  return std::string(s);
}

}  // namespace

Mailbox parse_mailbox(std::string_view text) {
  if (!is_utf8(text)) invalid_input();
  const std::string_view s = trim_wsp(text);
  if (s.empty()) invalid_input();
  if (s.back() != '>') return Mailbox{{}, parse_address(s)};

  // The "<" that opens the address is the last one outside a quoted display name.
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') {
      read_quoted(s, i);
      // read_quoted stops just past the closing quote and the loop adds one, so step back to avoid
      // missing a "<" there.
      --i;
    } else if (s[i] == '<') {
      open = i;
    }
  }
  if (open == std::string_view::npos) invalid_input();
  Mailbox m;
  m.name = parse_display_name(s.substr(0, open));
  m.address = parse_address(s.substr(open + 1, s.size() - open - 2));
  return m;
}

}  // namespace mb::email
