/*
 * Parses JSON text and reads typed fields from it, throwing ReadError when the text or a field
 * does not fit. parse_strict builds the value and notes the paths of repeated keys; RecordReader
 * looks those paths up when a field is asked for, so a repeat among keys nobody reads does no
 * harm. Both must spell paths the same way. The reader keeps references to the document and the
 * value, which must outlive it.
 */
#include "strict_json.hpp"

namespace mb::ai {

namespace {

[[noreturn]] void wrong_kind(const json& v, const std::string& expected) {
  throw ReadError("invalid type: " + describe(v) + ", expected " + expected);
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the rest is the reason.
std::string reader_message(const std::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[')
    if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  return std::string(what);
}

}  // namespace

StrictJson parse_strict(std::string_view text) {
  // The parser keeps the last of two equal keys silently; the callback notes them instead.
  struct Frame {
    // One open object or array. last_key is the key whose value is being read; it and keys stay
    // empty for an array.
    bool object;
    std::string path;
    std::set<std::string> keys;
    std::string last_key;
  };
  std::vector<Frame> stack;
  StrictJson out;
  // Path of the value about to open. In {"consignes":[{"id":1,"id":2}]} the root is "", the array
  // "/consignes" and its element "/consignes/[]", so the repeat is noted as "/consignes/[]/id". No
  // index is kept: a repeat in one element counts for all elements of that array.
  auto child_path = [&stack]() -> std::string {
    if (stack.empty()) return "";
    const Frame& top = stack.back();
    return top.object ? top.path + "/" + top.last_key : top.path + "/[]";
  };
  json::parser_callback_t note = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      // The path is worked out before the push, while the parent is still on top of the stack.
      case json::parse_event_t::object_start: stack.push_back({true, child_path(), {}, {}}); break;
      case json::parse_event_t::array_start: stack.push_back({false, child_path(), {}, {}}); break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end: stack.pop_back(); break;
      case json::parse_event_t::key: {
        Frame& top = stack.back();
        top.last_key = parsed.get<std::string>();
        if (!top.keys.insert(top.last_key).second) out.duplicated.insert(top.path + "/" + top.last_key);
        break;
      }
      case json::parse_event_t::value: break;
    }
    return true;
  };
  try {
    out.value = json::parse(text.begin(), text.end(), note);
  } catch (const json::exception& e) {
    throw ReadError(reader_message(e));
  }
  return out;
}

RecordReader::RecordReader(const StrictJson& doc, const json& value, std::string path, const char* record)
    : doc_(doc), value_(value), path_(std::move(path)) {
  if (!value_.is_object()) wrong_kind(value_, std::string("struct ") + record);
}

const json* RecordReader::present(const char* key) const {
  // Comes before the lookup, so a repeated key fails even for an optional field and whichever
  // value the parser kept.
  if (doc_.duplicated.count(path_ + "/" + key)) throw ReadError(std::string("duplicate field `") + key + "`");
  auto it = value_.find(key);
  return it == value_.end() ? nullptr : &*it;
}

const json& RecordReader::required(const char* key) const {
  const json* v = present(key);
  if (!v) throw ReadError(std::string("missing field `") + key + "`");
  return *v;
}

std::string RecordReader::text(const char* key) const {
  const json& v = required(key);
  if (!v.is_string()) wrong_kind(v, "a string");
  return v.get<std::string>();
}

std::optional<std::string> RecordReader::optional_text(const char* key) const {
  const json* v = present(key);
  // An explicit null counts as missing here, whereas text() rejects it as the wrong kind.
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) wrong_kind(*v, "a string");
  return v->get<std::string>();
}

std::uint32_t RecordReader::u32(const char* key) const {
  const json& v = required(key);
  if (v.is_number_unsigned() || v.is_number_integer()) {
    // Negative numbers come as signed integers, large ones as unsigned.
    const bool negative = v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() < 0;
    if (negative || v.get<std::uint64_t>() > 4294967295u) throw ReadError("invalid value: " + describe(v) + ", expected u32");
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  }
  wrong_kind(v, "u32");
}

std::vector<std::string> RecordReader::texts(const char* key) const {
  std::vector<std::string> out;
  for (const json& item : array(key)) {
    if (!item.is_string()) wrong_kind(item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

const json& RecordReader::array(const char* key) const {
  const json& v = required(key);
  // Only the field itself is checked; the kind of each element is left to the caller, as texts()
  // does.
  if (!v.is_array()) wrong_kind(v, "a sequence");
  return v;
}

}  // namespace mb::ai
