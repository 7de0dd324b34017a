#include "plugins/sql_values.hpp"

#include <glib.h>

#include <cctype>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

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
  g_autofree gchar* fixed = g_utf8_make_valid(s, bytes);
  return fixed;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Declared types are read the way SQLite derives column affinity, plus the names SQLite
// keeps as they are (BOOLEAN, dates and times).
enum class Kind { Text, Real, Integer, Boolean, DateTime, Blob, ByValue };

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
  throw CommandError(std::string("unsupported datatype: ") + declared);
}

ojson bytes_of(sqlite3_stmt* stmt, int col) {
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
  const int n = sqlite3_column_bytes(stmt, col);
  ojson out = ojson::array();
  for (int i = 0; i < n; ++i) out.push_back(p[i]);
  return out;
}

ojson text_of(sqlite3_stmt* stmt, int col) {
  const unsigned char* t = sqlite3_column_text(stmt, col);
  return utf8_text(t, sqlite3_column_bytes(stmt, col));
}

// The stored value as it is, for computed columns and for values a declared type cannot
// hold without loss (SQLite lets any column hold any storage class).
ojson by_storage(sqlite3_stmt* stmt, int col, int storage) {
  switch (storage) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt, col);
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, col);
    case SQLITE_TEXT: return text_of(stmt, col);
    case SQLITE_BLOB: return bytes_of(stmt, col);
    default: return nullptr;
  }
}

ojson decode(sqlite3_stmt* stmt, int col) {
  const int storage = sqlite3_column_type(stmt, col);
  if (storage == SQLITE_NULL) return nullptr;
  const bool numeric = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
  switch (kind_of(sqlite3_column_decltype(stmt, col))) {
    case Kind::Text:
    case Kind::DateTime:
      return storage == SQLITE_BLOB ? bytes_of(stmt, col) : text_of(stmt, col);
    case Kind::Integer:
      return by_storage(stmt, col, storage);
    case Kind::Real:
      return numeric ? ojson(sqlite3_column_double(stmt, col)) : by_storage(stmt, col, storage);
    case Kind::Boolean:
      return numeric ? ojson(sqlite3_column_double(stmt, col) != 0) : by_storage(stmt, col, storage);
    case Kind::Blob:
      return storage == SQLITE_TEXT ? bytes_of(stmt, col) : by_storage(stmt, col, storage);
    case Kind::ByValue:
      return by_storage(stmt, col, storage);
  }
  return nullptr;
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
        throw CommandError(std::string("parameters with non-integer names are not currently supported: ") + name);
      k = *number;
    } else {
      throw CommandError(std::string("unsupported SQL parameter format: ") + name);
    }
    if (k > values.size()) break;
    if (k > 0) bind_one(stmt, i, values[k - 1]);
  }
}

RowDecoder::RowDecoder(sqlite3_stmt* stmt) : stmt_(stmt) {
  const int n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    names_.push_back(utf8_text(reinterpret_cast<const unsigned char*>(name), name ? static_cast<int>(strlen(name)) : 0));
  }
}

ojson RowDecoder::row() const {
  ojson out = ojson::object();
  // A repeated column name keeps its first position and takes the later column's value.
  for (std::size_t i = 0; i < names_.size(); ++i) out[names_[i]] = decode(stmt_, static_cast<int>(i));
  return out;
}

}  // namespace mb
