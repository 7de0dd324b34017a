/*
 * Checks a command's JSON arguments against its specs and returns an object with the declared keys
 * only. A reader takes a JSON value and returns it, or throws a CommandError telling what was
 * found and what was expected; list and record wrap other readers to check nested values.
 * read_args runs the reader of each argument present and puts the command and key before its
 * message.
 */
#include "framework/commands/arg_readers.hpp"

#include <cstdint>

#include "framework/commands/excerpt.hpp"

namespace mb {

std::string describe(const json& v, StringShown string) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case json::value_t::string:
      // Dumping a JSON string adds the quotes and escapes line breaks. Unless `Quoted` is asked
      // for, the content stays out of the message.
      return string == StringShown::Quoted ? "string " + json(excerpt(v.get<std::string>())).dump() : "string";
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

namespace args {

// Does not return, which is why check_unsigned can end with a call to it.
void mismatch(const json& v, const std::string& expected) {
  throw CommandError(FailureKind::invalid, "invalid type: " + describe(v) + ", expected " + expected);
}

namespace {

// As u16, 65535 passes, 65536 and -1 are out of range, and 1.0 is a type mismatch. Unsigned values
// are tested first because is_number_integer accepts them too, and a large one would turn negative
// as int64.
json check_unsigned(const json& v, std::uint64_t max, const char* type) {
  const auto out_of_range = [&] { return CommandError(FailureKind::invalid, "invalid value: " + describe(v) + ", expected " + type); };
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > max) throw out_of_range();
    return v;
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    // The sign is tested before the cast, which would make -1 the largest 64-bit value.
    if (n < 0 || static_cast<std::uint64_t>(n) > max) throw out_of_range();
    return v;
  }
  mismatch(v, type);
}

}  // namespace

Reader text() {
  return [](const json& v) {
    if (!v.is_string()) mismatch(v, "a string");
    return v;
  };
}
Reader u16() {
  return [](const json& v) { return check_unsigned(v, 65535, "u16"); };
}
Reader u32() {
  return [](const json& v) { return check_unsigned(v, 4294967295u, "u32"); };
}
Reader u64() {
  return [](const json& v) { return check_unsigned(v, UINT64_MAX, "u64"); };
}
Reader sequence() {
  return [](const json& v) {
    if (!v.is_array()) mismatch(v, "a sequence");
    return v;
  };
}
Reader any() {
  return [](const json& v) { return v; };
}

Reader list(Reader item) {
  return [item = std::move(item)](const json& v) {
    if (!v.is_array()) mismatch(v, "a sequence");
    // Run for its checks only; the result is dropped and the array returned unchanged.
    for (const auto& element : v) item(element);
    return v;
  };
}

// With `as_sequence`, an array is matched to the fields by position: for fields `a` and `b`, [1,
// 2] becomes {"a": 1, "b": 2}. It needs one value per field, optional ones included. Unknown keys
// of an object are kept.
Reader record(std::string name, std::vector<Field> fields, bool as_sequence) {
  return [name = std::move(name), fields = std::move(fields), as_sequence](const json& v) {
    json obj;
    if (v.is_object()) {
      obj = v;
    } else if (as_sequence && v.is_array()) {
      if (v.size() != fields.size())
        throw CommandError(FailureKind::invalid, "invalid length " + std::to_string(v.size()) + ", expected struct " + name + " with " +
                           std::to_string(fields.size()) + " elements");
      obj = json::object();
      for (std::size_t i = 0; i < fields.size(); ++i) obj[fields[i].name] = v[i];
    } else {
      mismatch(v, "struct " + name);
    }
    for (const auto& f : fields) {
      auto it = obj.find(f.name);
      // Null counts as absent for an optional field only; for a required one its reader decides.
      if (it == obj.end() || (f.optional && it->is_null())) {
        if (f.optional) continue;
        throw CommandError(FailureKind::invalid, std::string("missing field `") + f.name + "`");
      }
      f.read(*it);
    }
    return obj;
  };
}

CommandError invalid(std::string_view command, std::string_view key, std::string_view why) {
  return CommandError(FailureKind::invalid, "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
                      std::string(why));
}

// A null value is treated like a missing key. The pointer leads into `object`, which must outlive
// its use.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool flag(const json& object, std::string_view command, const char* key, bool fallback) {
  const json* v = member(object, key);
  if (!v) return fallback;
  if (!v->is_boolean()) throw invalid(command, key, "invalid type: " + describe(*v) + ", expected a boolean");
  return v->get<bool>();
}

std::optional<std::string> optional_text(const json& object, std::string_view command, const char* key) {
  const json* v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw invalid(command, key, "invalid type: " + describe(*v) + ", expected a string");
  return v->get<std::string>();
}

}  // namespace args

json read_args(std::string_view command, const std::vector<ArgSpec>& specs, const json& given,
               const std::optional<std::string>& bytes) {
  json out = json::object();
  for (const auto& spec : specs) {
    // Tested per argument, so a command that declares none accepts a bytes payload.
    if (bytes)
      throw CommandError(FailureKind::invalid, "command " + std::string(command) + " expected a value for key " + spec.key +
                         " but the IPC call used a bytes payload");
    const json* value = nullptr;
    if (given.is_object())
      if (auto it = given.find(spec.key); it != given.end()) value = &*it;
    // An optional argument that is absent or null is left out of the result, while a required null
    // still goes to its reader.
    if (spec.optional && (!value || value->is_null())) continue;
    if (!value)
      throw args::invalid(command, spec.key,
                          "command " + std::string(command) + " missing required key " + spec.key);
    try {
      out[spec.key] = spec.read(*value);
    } catch (const CommandError& e) {
      // Readers know neither command nor key, so both are added here.
      throw args::invalid(command, spec.key, e.what());
    }
  }
  return out;
}

}  // namespace mb
