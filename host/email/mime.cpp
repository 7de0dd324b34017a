/*
 * Writes a mail message as one string and frames it for SMTP. build_message joins the headers, the
 * text part and the attachment, choosing for the text the plainest encoding that can carry it. The
 * header helpers do likewise for names, subject and file name, and return values without a final
 * CRLF, which build_message adds. The date, boundary and identifier are passed in, so the same
 * arguments give the same message within one time zone. dot_stuffed is for the finished message,
 * after all encoding.
 */
#include "email/mime.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mb::email {

namespace {

constexpr std::size_t kMaxFoldedLine = 78;
// Counted without the closing CRLF, as fits_7bit counts.
constexpr std::size_t kMaxLine = 998;
// The index of a character is its six-bit value: encoding reads the table by index, decoding
// searches it.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes from 0x80 up fail whether char is signed (below 0x20) or unsigned (above 0x7e).
bool is_printable_ascii(char c) { return c >= 0x20 && c <= 0x7e; }
bool all_printable_ascii(std::string_view s) { return std::all_of(s.begin(), s.end(), is_printable_ascii); }

// Bare CR and bare LF become CRLF; CRLF stays.
std::string crlf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skips the LF of an existing pair, which would otherwise become a second line end.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// True when CRLF-ended content can travel as is: ASCII without control characters other than
// tab and line ends, and no line over the SMTP limit.
bool fits_7bit(std::string_view s) {
  std::size_t line = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r') {
      if (i + 1 >= s.size() || s[i + 1] != '\n') return false;
      ++i;
      line = 0;
      continue;
    }
    // A bare LF is refused as well, so text must go through crlf_lines before this test.
    if (c == '\n' || c >= 0x7f || (c < 0x20 && c != '\t')) return false;
    if (++line > kMaxLine) return false;
  }
  return true;
}

// Content with more than a third of its bytes binary-looking is smaller in base64.
bool mostly_binary(std::string_view s) {
  // Each byte of a UTF-8 letter counts, so text in a non-Latin script usually ends up in base64,
  // while a few accents leave it in quoted-printable. "été" has 4 such bytes out of 5, and 4 × 3 >
  // 5.
  const auto n = std::count_if(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c > 0x7e;
  });
  return static_cast<std::size_t>(n) * 3 > s.size();
}

std::string base64_lines(std::string_view data) {
  const std::string flat = base64_encode(data);
  std::string out;
  // The separator goes before every line but the first, so the result has no final CRLF and empty
  // data gives an empty string.
  for (std::size_t i = 0; i < flat.size(); i += 76) out += (i ? "\r\n" : "") + flat.substr(i, 76);
  return out;
}

// Quoted-printable of CRLF-ended text: line ends stay hard breaks, lines are cut at 76.
std::string quoted_printable(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  std::size_t line = 0;
  auto put = [&](const std::string& piece) {
    // Stopping at 75 leaves room for the "=" of the soft break, 76 in all. An escape arrives as
    // one piece, so a break never splits "=C3".
    if (line + piece.size() > 75) {
      out += "=\r\n";
      line = 0;
    }
    out += piece;
    line += piece.size();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      line = 0;
      ++i;
      continue;
    }
    // A space or tab at the end of a line may be stripped on the way, so it is escaped: "a "
    // before a line end becomes "a=20".
    const bool at_line_end = i + 1 == text.size() || text[i + 1] == '\r';
    const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !at_line_end);
    put(literal ? std::string(1, static_cast<char>(c)) : std::string{'=', hex[c >> 4], hex[c & 15]});
  }
  return out;
}

// RFC 2047 encoded words (UTF-8, base64), cut at character boundaries, folded between words.
// `used` is what the header line holds before the first word; each line stays within 78 characters.
std::string encoded_words(std::string_view text, std::size_t used = 0) {
  static constexpr std::size_t kWordFrame = 12;  // "=?utf-8?b?" + "?="
  std::string out;
  std::size_t i = 0;
  do {
    // After "Subject: " used is 9, so room is 78 - 9 - 12 = 57. That holds 14 groups of four
    // base64 characters, or 42 bytes, and the line comes to 9 + 12 + 56 = 77.
    const std::size_t room = kMaxFoldedLine > used + kWordFrame ? kMaxFoldedLine - used - kWordFrame : 4;
    const std::size_t bytes = std::max<std::size_t>(room / 4 * 3, 3);
    // The cut then moves back over continuation bytes (10xxxxxx), so no character is shared
    // between two words, each of which is decoded alone.
    std::size_t end = std::min(text.size(), i + bytes);
    while (end < text.size() && end > i && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (end == i) end = std::min(text.size(), i + bytes);  // a malformed run: cut anyway
    if (!out.empty()) out += "\r\n ";
    out += "=?utf-8?b?" + base64_encode(text.substr(i, end - i)) + "?=";
    i = end;
    used = 1;  // a continuation line starts with one space
  } while (i < text.size());
  return out;
}

std::string quoted_string(std::string_view s) {
  // Both callers pass printable ASCII only; a line end in s would otherwise be copied into the
  // header.
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string display_name(std::string_view name) {
  // Neither space nor full stop is in the set, so "Jeanne Dupont" goes on to be quoted.
  const bool atoms = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c && std::strchr("!#$%&'*+-/=?^_`{|}~", c));
  });
  if (atoms) return std::string(name);
  // "=?" is kept out of the quoted form because some readers decode encoded words even there.
  if (all_printable_ascii(name) && name.find("=?") == std::string_view::npos) return quoted_string(name);
  return encoded_words(name);
}

std::string mailbox_text(const Mailbox& m) {
  return m.name.empty() ? m.address : display_name(m.name) + " <" + m.address + ">";
}

// A subject reaches the recipient exactly as typed: plain text folded at spaces when it can,
// encoded words otherwise (non-ASCII or control characters, edge spaces, text that would decode).
std::string subject_text(std::string_view subject, std::size_t used) {
  // Two spaces in a row count as not plain, because a fold between them could leave a line holding
  // only blanks.
  const bool plain = all_printable_ascii(subject) && subject.find("=?") == std::string_view::npos &&
                     (subject.empty() || (subject.front() != ' ' && subject.back() != ' ')) &&
                     subject.find("  ") == std::string_view::npos;
  if (!plain) return encoded_words(subject, used);
  std::string out;
  std::size_t line = used;
  std::size_t start = 0;
  // The <= lets an empty subject make one turn with an empty word; after the last word start is
  // size() + 1 and the loop ends.
  while (start <= subject.size()) {
    std::size_t end = subject.find(' ', start);
    if (end == std::string_view::npos) end = subject.size();
    const std::string_view word = subject.substr(start, end - start);
    // A word cannot be folded, so one too long for a line makes the whole subject encoded and
    // discards what was built.
    if (word.size() > kMaxLine - 2) return encoded_words(subject, used);
    if (start > 0) {
      // The fold goes before the space, which opens the new line. Unfolding removes only the CRLF,
      // so the subject keeps its single space.
      if (line + 1 + word.size() > kMaxFoldedLine) {
        out += "\r\n";
        line = 0;
      }
      out += ' ';
      ++line;
    }
    out += word;
    line += word.size();
    start = end + 1;
  }
  return out;
}

std::string recipients_text(const std::vector<Mailbox>& to) {
  std::string out;
  for (const auto& m : to) {
    // One recipient per line; the leading space marks the line as a continuation of the header.
    if (!out.empty()) out += ",\r\n ";
    out += mailbox_text(m);
  }
  return out;
}

// filename="…" for printable ASCII, else the RFC 2231 form cut into numbered pieces. A piece
// ends only between whole UTF-8 characters, so each piece decodes on its own.
std::string filename_parameter(std::string_view name) {
  if (all_printable_ascii(name) && name.size() <= 200) return "filename=" + quoted_string(name);
  static const char* hex = "0123456789ABCDEF";
  std::vector<std::string> pieces(1);
  pieces[0] = "utf-8''";
  for (std::size_t i = 0; i < name.size();) {
    std::size_t end = i + 1;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    std::string enc;
    for (std::size_t k = i; k < end; ++k) {
      const auto c = static_cast<unsigned char>(name[k]);
      // The signs *, ' and % are escaped because they have a meaning in this form. The test on c
      // keeps strchr from matching its own terminator.
      const bool plain = (c < 0x80 && std::isalnum(c)) || (c && c < 0x80 && std::strchr("!#$&+-.^_`|~", c));
      enc += plain ? std::string(1, static_cast<char>(c)) : std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    // "é" becomes %C3%A9, 6 characters: the first piece holds 7 + 8 × 6 = 55, and a ninth would
    // make 61, so it opens a new piece.
    if (pieces.back().size() + enc.size() > 60 && !pieces.back().empty()) pieces.emplace_back();
    pieces.back() += enc;
    i = end;
  }
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    out += (i ? ";\r\n " : "") + std::string("filename*") + std::to_string(i) + "*=" + pieces[i];
  return out;
}

std::string rfc5322_date(std::time_t now) {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&now, &tm);
  // Minutes east of UTC. The sign is printed apart from the absolute value: -210 gives -0330, and
  // 120 gives +0200.
  const long offset = tm.tm_gmtoff / 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+',
                std::labs(offset) / 60, std::labs(offset) % 60);
  return buf;
}

}  // namespace

std::string base64_encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], kBase64[v & 63]};
  }
  // One byte left gives two characters and "==", two bytes give three and "=": "M" becomes "TQ==",
  // "Ma" becomes "TWE=".
  if (i + 1 == data.size()) {
    const unsigned v = static_cast<unsigned char>(data[i]) << 16;
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == data.size()) {
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], '='};
  }
  return out;
}

std::string base64_decode(std::string_view text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    // A zero byte is tested apart, since strchr would find the table's terminator and yield 64,
    // which is no six-bit value.
    const char* p = c ? std::strchr(kBase64, c) : nullptr;
    if (!p) continue;
    acc = (acc << 6) | static_cast<unsigned>(p - kBase64);
    bits += 6;
    // A byte is written once 8 bits are waiting. "TQ==" brings 12 bits: "M" comes out and the 4
    // left over are dropped, as is the padding.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string random_token(std::size_t length) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  // Rejected bytes can leave a batch short, so batches are drawn until the length is reached.
  while (out.size() < length) {
    unsigned char bytes[64];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random source for the message");
    for (unsigned char b : bytes)
      if (b < 248 && out.size() < length) out += alphabet[b % 62];  // 248 = 4 × 62: no bias
  }
  return out;
}

std::string random_boundary() { return random_token(40); }

std::string new_message_id(std::string_view sender_address) {
  // The last "@" is the separator, as a quoted local part may contain one. A domain with non-ASCII
  // letters is replaced by "localhost".
  const auto at = sender_address.rfind('@');
  std::string_view domain = at == std::string_view::npos ? std::string_view{} : sender_address.substr(at + 1);
  // The identifier must be plain ASCII without spaces or angle brackets.
  const bool usable = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](char c) {
    return is_printable_ascii(c) && c != ' ' && c != '<' && c != '>' && c != '"' && c != '\\';
  });
  return "<" + random_token(32) + "@" + std::string(usable ? domain : std::string_view("localhost")) + ">";
}

std::string build_message(const MessageParts& parts, std::time_t now, const std::string& boundary,
                          const std::string& message_id) {
  // Line ends are settled first, because fits_7bit and quoted_printable both take CRLF for
  // granted.
  const std::string body = crlf_lines(parts.body);
  std::string text_encoding = "7bit";
  std::string text_content = body;
  if (!fits_7bit(body)) {
    text_encoding = mostly_binary(body) ? "base64" : "quoted-printable";
    text_content = text_encoding == "base64" ? base64_lines(body) : quoted_printable(body);
  }

  const std::string subject_prefix = "Subject: ";
  std::string m;
  m += "From: " + mailbox_text(parts.from) + "\r\n";
  m += "To: " + recipients_text(parts.to) + "\r\n";
  m += subject_prefix + subject_text(parts.subject, subject_prefix.size()) + "\r\n";
  m += "Date: " + rfc5322_date(now) + "\r\n";
  m += "Message-ID: " + message_id + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  // The boundary is written as given, so it must hold no quote or line end and must not occur in
  // the text part.
  m += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n";
  m += "\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: text/plain; charset=utf-8\r\n";
  m += "Content-Transfer-Encoding: " + text_encoding + "\r\n\r\n";
  // The line end before each boundary belongs to the boundary, not to the content.
  m += text_content + "\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: " + parts.attachment.content_type + "\r\n";
  m += "Content-Disposition: attachment;\r\n " + filename_parameter(parts.attachment.filename) + "\r\n";
  // Always base64: servers rewrite line ends of 7bit parts, and the parents must get the exact file.
  m += "Content-Transfer-Encoding: base64\r\n\r\n";
  m += base64_lines(parts.attachment.bytes) + "\r\n";
  m += "--" + boundary + "--\r\n";
  return m;
}

std::string dot_stuffed(std::string_view message) {
  std::string out;
  out.reserve(message.size() + 64);
  // True from the start, so a full stop opening the message is doubled as well.
  bool line_start = true;
  for (char c : message) {
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = c == '\n';
  }
  // The closing full stop must stand alone on its line: "a" becomes "a", CRLF, ".", CRLF. A
  // message already ending in LF gets no extra line end.
  if (!line_start) out += "\r\n";
  out += ".\r\n";
  return out;
}

}  // namespace mb::email
