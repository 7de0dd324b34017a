/*
 * Pulls typed values out of a plugin call's JSON and turns a wrong shape into a CommandError
 * naming the command and key. Required text comes from the call through `text`; optional values
 * are read from the object `options` returns, by `flag` and `optional_text`, which both rely on
 * `member` to treat null as absent.
 */
#pragma once
// Reading plugin arguments with the same refusal texts as the program's own commands.
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "framework/call.hpp"

namespace mb::plugin_args {

inline CommandError invalid(std::string_view command, std::string_view key, std::string_view why) {
  return CommandError("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                      "`: " + std::string(why));
}

// A null value counts as present here, so it is refused as a wrong type, not as a missing key.
inline std::string text(const Call& call, std::string_view command, const char* key) {
  if (call.bytes)
    throw CommandError("command " + std::string(command) + " expected a value for key " + key +
                       " but the IPC call used a bytes payload");
  if (!call.args.is_object() || !call.args.contains(key))
    throw invalid(command, key, "command " + std::string(command) + " missing required key " + key);
  const json& v = call.args.at(key);
  if (!v.is_string()) throw invalid(command, key, "invalid type: " + describe_argument(v) + ", expected a string");
  return v.get<std::string>();
}

// A member of an optional object argument (`options`), or nothing when absent or null.
inline const json* member(const json& object, const char* key) {
  // A non-object yields nothing instead of an error: an `options` of 5 reads as if no option were
  // set.
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Nothing is converted: null or absence gives `fallback`, while 0 or "false" throws.
inline bool flag(const json& object, std::string_view command, const char* key, bool fallback = false) {
  const json* v = member(object, key);
  if (!v) return fallback;
  if (!v->is_boolean()) throw invalid(command, key, "invalid type: " + describe_argument(*v) + ", expected a boolean");
  return v->get<bool>();
}

inline std::optional<std::string> optional_text(const json& object, std::string_view command, const char* key) {
  const json* v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw invalid(command, key, "invalid type: " + describe_argument(*v) + ", expected a string");
  return v->get<std::string>();
}

// The reference points into `call` or at the static empty object, so it must not outlive the call.
inline const json& options(const Call& call) {
  static const json empty = json::object();
  const json* o = member(call.args, "options");
  return o ? *o : empty;
}

}  // namespace mb::plugin_args
