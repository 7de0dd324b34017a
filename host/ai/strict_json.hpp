#pragma once
// A strict reader for the records inside the AI service's answers: a required key that is
// missing, a known key given twice, or a value of the wrong kind makes the record unreadable.
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/commands/arg_readers.hpp"

namespace mb::ai {

// Why a text does not read as the expected record (English, shown after a French prefix).
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StrictJson {
  json value;
  // Keys met twice in one object, by path: "/nom", "/consignes/[]/id" (arrays read "[]").
  std::set<std::string> duplicated;
};

// Reads exactly one JSON value; only whitespace may follow it.
StrictJson parse_strict(std::string_view text);

// The fields of one JSON object read as the record `record`. Keys it does not ask for are skipped.
class RecordReader {
 public:
  RecordReader(const StrictJson& doc, const json& value, std::string path, const char* record);

  std::string text(const char* key) const;
  std::optional<std::string> optional_text(const char* key) const;  // missing or null: nothing
  std::uint32_t u32(const char* key) const;
  std::vector<std::string> texts(const char* key) const;
  // The elements of an array field, each with its own path for nested records.
  const json& array(const char* key) const;
  std::string element_path(const char* key) const { return path_ + "/" + key + "/[]"; }

 private:
  const json& required(const char* key) const;
  const json* present(const char* key) const;

  const StrictJson& doc_;
  const json& value_;
  std::string path_;
};

}  // namespace mb::ai
