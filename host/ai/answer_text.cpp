/*
 * Turns raw answer bytes into text that is fit to parse or to show. Decoding comes first: it
 * replaces invalid UTF-8, and the excerpt function relies on that when it counts characters. The
 * other helpers find the JSON object inside a chat message, pick the message out of an error body
 * and word a status code. None of them throws on malformed content; each falls back to a
 * replacement, the whole input or nothing.
 */
#include "answer_text.hpp"

#include <utility>

namespace mb::ai {

// Copies valid sequences unchanged and puts U+FFFD in place of broken ones. Every pass consumes at
// least one byte, so the loop ends on any input.
std::string utf8_lossy(std::string_view in) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte (no overlongs, no
    // surrogates, nothing above U+10FFFF).
    size_t len = 0;
    // The default range fits most lead bytes, and the special leads narrow one end. For example,
    // E0 80 80 would be an overlong form, so after E0 the second byte must be at least A0. A lead
    // byte matching no branch leaves len at 0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b == 0xE0) len = 3, lo = 0xA0;
    else if (b == 0xED) len = 3, hi = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) len = 3;
    else if (b == 0xF0) len = 4, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) len = 4;
    else if (b == 0xF4) len = 4, hi = 0x8F;
    // One replacement per maximal invalid prefix: a broken sequence swallows only the bytes
    // that could still have belonged to it.
    size_t k = 1;
    // On exit k is the number of bytes accepted, lead included. With len 0 the loop is skipped and
    // k stays 1, so a stray byte is consumed alone. The end of the input also stops it, leaving k
    // below len for a truncated sequence.
    for (; len && k < len && i + k < in.size(); ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
      if (!ok) break;
    }
    if (len && k == len) {
      out.append(in.substr(i, len));
    } else {
      out += kReplacement;
    }
    // Take E2 82 41: len is 3, 82 is accepted and 41 is not, so k is 2. One replacement is
    // written, and the next pass starts at 41 and keeps the "A".
    i += k;
  }
  return out;
}

namespace {

// Gives null for a code outside the table, so the caller must supply its own wording.
const char* reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return nullptr;
  }
}

}  // namespace

std::string status_line(long status) {
  const char* phrase = reason_phrase(status);
  return std::to_string(status) + " " + (phrase ? phrase : "<unknown status code>");
}

// For "Voici {"a":1} merci" this gives {"a":1}. Braces are not balanced, so two separate objects
// come back as one span with the text between them, which is left for the parser to reject. The
// result is a view into the argument and must not outlive it.
std::string_view extract_json_object(std::string_view text) {
  const size_t first = text.find('{');
  const size_t last = text.rfind('}');
  // The order test covers text such as "} {", where the subtraction below would wrap around.
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) return text;
  return text.substr(first, last - first + 1);
}

std::optional<json> api_error_message(const std::optional<json>& body) {
  if (!body || !body->is_object()) return std::nullopt;
  // An "error" that is a plain string, or an object without "message", falls through to the
  // top-level key.
  if (auto error = body->find("error"); error != body->end() && error->is_object())
    if (auto message = error->find("message"); message != error->end()) return *message;
  if (auto message = body->find("message"); message != body->end()) return *message;
  return std::nullopt;
}

// "<p>Bad</p>" gives "Bad". Text after a "<" that is never closed is dropped.
std::string error_excerpt(std::string_view text) {
  std::string out;
  std::size_t chars = 0;
  bool in_tag = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (in_tag) {
      in_tag = c != '>';
      continue;
    }
    if (c == '<') {
      in_tag = true;
      continue;
    }
    // Counting starts of UTF-8 sequences counts characters (the text is valid UTF-8 here).
    if ((c & 0xC0) != 0x80 && chars++ == kErrorExcerptChars) break;
    // The limit is tested only at the first byte of a character, so the cut falls between
    // characters and continuation bytes always follow their lead. Markup does not count towards
    // the limit.
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace mb::ai
