#pragma once
// Reading a call's JSON arguments: one reader for every command, program or plugin, and one set
// of refusal texts. A reader checks one value and gives it back as the command body sees it; it
// throws CommandError with the reason, which `read_args` puts behind the
// "invalid args `<key>` for command `<command>`: " prefix.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/commands/call.hpp"

namespace mb {

// How a value is named in refusal texts: "integer `3`", "boolean `true`", "string", "sequence",
// "map"… Only a number's or a boolean's literal is shown (short by nature): a call's string, array
// or object may be long or private, so an argument's text never repeats it. A service's answer,
// read by the same words, may show the start of the string it got ("string \"12\"") with
// `StringShown::Quoted`.
enum class StringShown { TypeOnly, Quoted };
std::string describe(const json& value, StringShown string = StringShown::TypeOnly);

namespace args {

using Reader = std::function<json(const json& value)>;

// "invalid type: <value>, expected <expected>".
[[noreturn]] void mismatch(const json& value, const std::string& expected);

Reader text();
Reader u16();
Reader u32();
Reader u64();
Reader sequence();          // any array
Reader any();               // any value, left to the body
Reader list(Reader item);   // an array whose every element `item` accepts

struct Field {
  const char* name;
  Reader read;
  bool optional = false;  // missing or null is accepted
};
// An object with these fields (other keys are kept and ignored). With `as_sequence`, an array of
// the field values in order is accepted too and answered as the object.
Reader record(std::string name, std::vector<Field> fields, bool as_sequence = false);

// The refusal of argument `key` of `command` for the reason `why`.
CommandError invalid(std::string_view command, std::string_view key, std::string_view why);

// Members of an option object: nothing when the object or the member is absent or null.
const json* member(const json& object, const char* key);
bool flag(const json& object, std::string_view command, const char* key, bool fallback = false);
std::optional<std::string> optional_text(const json& object, std::string_view command, const char* key);

}  // namespace args

struct ArgSpec {
  std::string key;
  args::Reader read;
  bool optional = false;  // absent or null: left out of the decoded arguments
};

// The decoded arguments: exactly the declared keys that are present, each as its reader answers.
// `command` is the name the texts show. Throws CommandError with the dispatch's texts.
json read_args(std::string_view command, const std::vector<ArgSpec>& specs, const json& given,
               const std::optional<std::string>& bytes);

}  // namespace mb
