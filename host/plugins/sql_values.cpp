#include "plugins/sql_values.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "framework/commands/excerpt.hpp"
#include "framework/platform/gref.hpp"

namespace mb {

namespace {

// The k of "$k" / "?k"; nothing when the rest is not a plain decimal number. Numbers too large
// for any list of values saturate.
std::optional<std::size_t> placeholder_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  constexpr std::size_t kTooMany = std::numeric_limits<std::size_t>::max() / 10;
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n >= kTooMany ? kTooMany : n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

void bind_one(sqlite3_stmt* stmt, int index, const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      sqlite3_bind_null(stmt, index);
      break;
    case json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      sqlite3_bind_double(stmt, index, v.get<double>());
      break;
    default: {
      const std::string text = v.dump();
      sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

// SQLite does not check that stored text is UTF-8; the JSON answer must be.
std::string utf8_text(const unsigned char* text, int bytes) {
  const char* s = reinterpret_cast<const char*>(text ? text : reinterpret_cast<const unsigned char*>(""));
  if (g_utf8_validate_len(s, bytes, nullptr)) return std::string(s, bytes);
  const GOwned<gchar> fixed(g_utf8_make_valid(s, bytes));
  return std::string(fixed.get());
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// --- writing JSON text -------------------------------------------------------------------------
// The forms are those of the JSON library the rest of the host answers with, so that an answer
// reads the same whichever way it was written: UTF-8 kept as it is, only quotes, backslashes and
// control characters escaped; reals in their shortest round-trip form with ".0" on whole numbers,
// infinities as null.

void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out.append(s.data() + plain, s.size() - plain);
  out += '"';
}

void write_integer(std::string& out, sqlite3_int64 v) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  out.append(buffer, end);
}

void write_real(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buffer[64];
  // The library's own writer of reals, which its serializer uses too.
  char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, end);
}

void write_bytes(std::string& out, sqlite3_stmt* stmt, int col) {
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
  const int n = sqlite3_column_bytes(stmt, col);
  out += '[';
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    write_integer(out, p[i]);
  }
  out += ']';
}

void write_text(std::string& out, sqlite3_stmt* stmt, int col) {
  const unsigned char* t = sqlite3_column_text(stmt, col);
  const int n = sqlite3_column_bytes(stmt, col);
  const char* s = reinterpret_cast<const char*>(t ? t : reinterpret_cast<const unsigned char*>(""));
  // Valid text, nearly always, is escaped where it lies.
  if (g_utf8_validate_len(s, n, nullptr)) return write_string(out, std::string_view(s, n));
  write_string(out, utf8_text(t, n));
}

// The stored value as it is, for computed columns and for values a declared type cannot
// hold without loss (SQLite lets any column hold any storage class).
void write_stored(std::string& out, sqlite3_stmt* stmt, int col, int storage) {
  switch (storage) {
    case SQLITE_INTEGER: return write_integer(out, sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return write_real(out, sqlite3_column_double(stmt, col));
    case SQLITE_TEXT: return write_text(out, stmt, col);
    case SQLITE_BLOB: return write_bytes(out, stmt, col);
    default: out += "null";
  }
}

}  // namespace

// Declared types are read the way SQLite derives column affinity, plus the names SQLite
// keeps as they are (BOOLEAN, dates and times).
enum class RowWriter::Kind : unsigned char { Text, Real, Integer, Boolean, DateTime, Blob, ByValue, Unsupported };

namespace {

using Kind = RowWriter::Kind;

Kind kind_of(const char* declared) {
  if (!declared || !*declared) return Kind::ByValue;
  const std::string t = upper(declared);
  if (t == "BOOLEAN" || t == "BOOL") return Kind::Boolean;
  if (t == "DATE" || t == "TIME" || t == "DATETIME" || t == "TIMESTAMP") return Kind::DateTime;
  if (t.find("INT") != std::string::npos) return Kind::Integer;
  if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos || t.find("TEXT") != std::string::npos)
    return Kind::Text;
  if (t.find("BLOB") != std::string::npos) return Kind::Blob;
  if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos || t.find("DOUB") != std::string::npos)
    return Kind::Real;
  if (t.find("NUMERIC") != std::string::npos || t.find("DECIMAL") != std::string::npos) return Kind::Integer;
  return Kind::Unsupported;
}

void write_value(std::string& out, sqlite3_stmt* stmt, int col, Kind kind) {
  const int storage = sqlite3_column_type(stmt, col);
  if (storage == SQLITE_NULL) {
    out += "null";
    return;
  }
  const bool numeric = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
  switch (kind) {
    case Kind::Text:
    case Kind::DateTime:
      return storage == SQLITE_BLOB ? write_bytes(out, stmt, col) : write_text(out, stmt, col);
    case Kind::Real:
      return numeric ? write_real(out, sqlite3_column_double(stmt, col)) : write_stored(out, stmt, col, storage);
    case Kind::Boolean:
      if (!numeric) return write_stored(out, stmt, col, storage);
      out += sqlite3_column_double(stmt, col) != 0 ? "true" : "false";
      return;
    case Kind::Blob:
      return storage == SQLITE_TEXT ? write_bytes(out, stmt, col) : write_stored(out, stmt, col, storage);
    case Kind::Integer:
    case Kind::ByValue:
    case Kind::Unsupported:
      return write_stored(out, stmt, col, storage);
  }
}

}  // namespace

void bind_values(sqlite3_stmt* stmt, const json& values) {
  const int count = sqlite3_bind_parameter_count(stmt);
  std::size_t next_bare = 0;
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    std::size_t k;
    if (!name) {
      k = ++next_bare;
    } else if (name[0] == '?' || name[0] == '$') {
      const auto number = placeholder_number(name + 1);
      if (!number)
        throw CommandError(FailureKind::invalid, "parameters with non-integer names are not currently supported: " + excerpt(name));
      k = *number;
    } else {
      throw CommandError(FailureKind::invalid, "unsupported SQL parameter format: " + excerpt(name));
    }
    if (k > values.size()) break;
    if (k > 0) bind_one(stmt, i, values[k - 1]);
  }
}

RowWriter::RowWriter(sqlite3_stmt* stmt) : stmt_(stmt) {
  const int n = sqlite3_column_count(stmt);
  std::vector<std::string> names;  // by field
  for (int i = 0; i < n; ++i) {
    const char* declared = sqlite3_column_decltype(stmt, i);
    kinds_.push_back(kind_of(declared));
    unsupported_.push_back(kinds_.back() == Kind::Unsupported ? "unsupported datatype: " + excerpt(declared) : "");
    const char* raw = sqlite3_column_name(stmt, i);
    std::string name = utf8_text(reinterpret_cast<const unsigned char*>(raw), raw ? static_cast<int>(strlen(raw)) : 0);
    const auto same = std::find(names.begin(), names.end(), name);
    if (same != names.end()) {
      fields_[static_cast<std::size_t>(same - names.begin())].column = i;
      continue;
    }
    std::string key;
    write_string(key, name);
    key += ':';
    fields_.push_back({std::move(key), i});
    names.push_back(std::move(name));
  }
}

void RowWriter::write_row(std::string& out) const {
  // A value its column's type cannot read fails the row even when a later column of the same
  // name takes its place.
  for (std::size_t i = 0; i < unsupported_.size(); ++i)
    if (!unsupported_[i].empty() && sqlite3_column_type(stmt_, static_cast<int>(i)) != SQLITE_NULL)
      throw CommandError(FailureKind::unsupported, unsupported_[i]);
  out += '{';
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i) out += ',';
    out += fields_[i].key;
    write_value(out, stmt_, fields_[i].column, kinds_[static_cast<std::size_t>(fields_[i].column)]);
  }
  out += '}';
}

}  // namespace mb
