/*
 * Answers the program's own commands from a fixed table of names, argument types and run modes,
 * and a map of bodies filled at run time. invoke_handler needs an entry in both, or it reports the
 * name as unknown. decode_args then checks the declared arguments and gives the body a fresh
 * object with just those keys. The body runs at once or in a pool task, and its result or error
 * text goes out through the call's reply. The table does not change once built; the map is guarded
 * by a mutex.
 */
#include "command_table.hpp"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>

#include "framework/main_loop.hpp"
#include "framework/task_pool.hpp"

namespace mb {

// Built on the first call and constant afterwards, so pointers into it stay valid while tasks run.
// Each key here is both the name looked up in the call and the name the body receives.
const std::vector<CommandSpec>& command_specs() {
  using enum ArgType;
  static const std::vector<CommandSpec> specs = {
      {"keyring_set_ai_key", {{"value", String}}, RunMode::OnReceivingThread},
      {"keyring_has_ai_key", {}, RunMode::OnReceivingThread},
      {"keyring_clear_ai_key", {}, RunMode::OnReceivingThread},
      {"keyring_set_smtp_password", {{"value", String}}, RunMode::OnReceivingThread},
      {"keyring_has_smtp_password", {}, RunMode::OnReceivingThread},
      {"keyring_clear_smtp_password", {}, RunMode::OnReceivingThread},
      {"smtp_test", {{"payload", TestSmtpArgs}}, RunMode::Task},
      {"send_report_email", {{"payload", SendEmailArgs}}, RunMode::Task},
      {"ai_test_key", {{"token", String}}, RunMode::Task},
      {"ai_analyze_material", {{"nom", String}, {"lang", String}, {"token", String}}, RunMode::Task},
      {"ai_analyze_material_from_photo",
       {{"photoBase64", String}, {"mimeType", String}, {"lang", String}, {"token", String}},
       RunMode::Task},
      {"ai_personalize_day",
       {{"activites", DayActivityList}, {"enfants", ChildInputList}, {"lang", String}, {"token", String}},
       RunMode::Task},
      {"oauth_loopback_listen", {{"expectedState", String}, {"timeoutSecs", U64}}, RunMode::Task},
      {"weather_service_urls", {}, RunMode::OnReceivingThread},
  };
  return specs;
}

const CommandSpec* find_command_spec(std::string_view name) {
  // Exact, case-sensitive: no trimming, aliases or prefixes.
  for (const auto& s : command_specs())
    if (std::string_view(s.name).size() == name.size() && name == s.name) return &s;
  return nullptr;
}

namespace {

// Describes a JSON value the way the reader names it in mismatch texts.
std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer: return "integer `" + v.dump() + "`";
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // dump() adds quotes and escapes, so the text "42" reads as string "42" and stays distinct
    // from integer `42`.
    case json::value_t::string: return "string " + v.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

[[noreturn]] void mismatch(const json& v, const std::string& expected) {
  throw CommandError("invalid type: " + describe(v) + ", expected " + expected);
}

void expect_string(const json& v) {
  if (!v.is_string()) mismatch(v, "a string");
}

void expect_unsigned(const json& v, std::uint64_t max, const char* type) {
  // Tested first because is_number_integer() is true for unsigned values too, and reading a large
  // one as signed would turn it negative.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > max) throw CommandError("invalid value: " + describe(v) + ", expected " + type);
    return;
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    // The sign is tested before the cast: -1 would become the largest 64-bit number, which a u64
    // limit would let through.
    if (n < 0 || static_cast<std::uint64_t>(n) > max)
      throw CommandError("invalid value: " + describe(v) + ", expected " + type);
    return;
  }
  mismatch(v, type);
}

// Returns a reference into obj, so obj must outlive its use. A key holding null counts as present
// and is left to the type check that follows.
const json& field(const json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end()) throw CommandError(std::string("missing field `") + name + "`");
  return *it;
}

// A record comes as an object, or as an array of its values in field order.
json record_object(const json& v, const std::string& record, std::initializer_list<const char*> fields) {
  // An object is copied as it stands: unknown keys stay in it, and missing ones are found later by
  // field().
  if (v.is_object()) return v;
  if (!v.is_array()) mismatch(v, "struct " + record);
  if (v.size() != fields.size())
    throw CommandError("invalid length " + std::to_string(v.size()) + ", expected struct " + record + " with " +
                       std::to_string(fields.size()) + " elements");
  json obj = json::object();
  std::size_t i = 0;
  // Pairs names with values by position, so ["h", 25, "s", "u"] becomes smtpHost "h", smtpPort 25,
  // security "s" and username "u". Reordering a field list would change the meaning of every array
  // sent this way.
  for (const char* f : fields) obj[f] = v[i++];
  return obj;
}

void check_test_smtp_fields(const json& v) {
  expect_string(field(v, "smtpHost"));
  expect_unsigned(field(v, "smtpPort"), 65535, "u16");
  expect_string(field(v, "security"));
  expect_string(field(v, "username"));
}

json check_test_smtp(const json& value) {
  json v = record_object(value, "TestSmtpArgs", {"smtpHost", "smtpPort", "security", "username"});
  // Runs on the converted object, so both forms of the record meet the same checks.
  check_test_smtp_fields(v);
  return v;
}

json check_send_email(const json& value) {
  json v = record_object(value, "SendEmailArgs",
                         {"smtpHost", "smtpPort", "security", "username", "fromEmail", "fromName", "to", "subject",
                          "body", "attachmentPath", "attachmentName"});
  // The first four fields are those of TestSmtpArgs and share its checks. The first bad field
  // throws, so the order of the checks decides which error is reported.
  check_test_smtp_fields(v);
  for (const char* f : {"fromEmail", "fromName"}) expect_string(field(v, f));
  const json& to = field(v, "to");
  if (!to.is_array()) mismatch(to, "a sequence");
  for (const auto& item : to) expect_string(item);
  for (const char* f : {"subject", "body", "attachmentPath", "attachmentName"}) expect_string(field(v, f));
  return v;
}

void check_list(const json& v, const std::function<void(const json&)>& item_check) {
  // An empty list passes. The first bad element throws and ends the check.
  if (!v.is_array()) mismatch(v, "a sequence");
  for (const auto& item : v) item_check(item);
}

// Checks one argument; answers it as the command body sees it (records as objects).
json check_value(ArgType type, const json& v) {
  switch (type) {
    case ArgType::String: expect_string(v); break;
    case ArgType::U16: expect_unsigned(v, 65535, "u16"); break;
    case ArgType::U32: expect_unsigned(v, 4294967295u, "u32"); break;
    case ArgType::U64: expect_unsigned(v, UINT64_MAX, "u64"); break;
    case ArgType::TestSmtpArgs: return check_test_smtp(v);
    case ArgType::SendEmailArgs: return check_send_email(v);
    case ArgType::DayActivityList:
      check_list(v, [](const json& a) {
        // List elements must be objects; the array form that record_object accepts does not apply
        // to them.
        if (!a.is_object()) mismatch(a, "struct DayActivityInput");
        for (const char* f : {"id", "titre", "consigne"}) expect_string(field(a, f));
      });
      break;
    case ArgType::ChildInputList:
      check_list(v, [](const json& c) {
        if (!c.is_object()) mismatch(c, "struct ChildInput");
        expect_string(field(c, "prenom"));
        // The age is unknown when the birth date is: a missing key means null.
        auto age = c.find("age_mois");
        if (age != c.end() && !age->is_null()) expect_unsigned(*age, 4294967295u, "u32");
      });
      break;
  }
  // Reached by the types that need no conversion. The value is returned as received, including
  // extra keys inside list elements.
  return v;
}

// This mutex and the map below are created on first use, so a command can be registered even while
// other files' static objects are being initialised.
std::mutex& bodies_mutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, CommandBody>& bodies() {
  static std::map<std::string, CommandBody> b;
  return b;
}

std::optional<CommandBody> body_for(const std::string& name) {
  std::lock_guard lock(bodies_mutex());
  auto it = bodies().find(name);
  if (it == bodies().end()) return std::nullopt;
  // Returns a copy, so the body runs without the lock held. A long command does not block
  // registration, and replacing a body does not disturb a call under way.
  return it->second;
}

}  // namespace

json decode_args(const CommandSpec& spec, const Call& call) {
  json out = json::object();
  for (const auto& arg : spec.args) {
    // Sits inside the loop, so a command without arguments does not look at the payload at all.
    if (call.bytes)
      throw CommandError(std::string("command ") + spec.name + " expected a value for key " + arg.key +
                         " but the IPC call used a bytes payload");
    const std::string prefix = std::string("invalid args `") + arg.key + "` for command `" + spec.name + "`: ";
    // Catches only an absent key. A key sent as null goes on to check_value, which rejects it with
    // "invalid type: null, expected a string" for a String argument.
    if (!call.args.is_object() || !call.args.contains(arg.key))
      throw CommandError(prefix + "command " + spec.name + " missing required key " + arg.key);
    try {
      out[arg.key] = check_value(arg.type, call.args.at(arg.key));
    } catch (const CommandError& e) {
      // Puts the argument and command in front of the reason, for example: invalid args `nom` for
      // command `ai_analyze_material`: invalid type: integer `3`, expected a string.
      throw CommandError(prefix + e.what());
    }
  }
  return out;
}

void register_command(const std::string& name, CommandBody body) {
  std::lock_guard lock(bodies_mutex());
  // A second registration under the same name replaces the first.
  bodies()[name] = std::move(body);
}

void clear_registered_commands() {
  std::lock_guard lock(bodies_mutex());
  bodies().clear();
}

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

bool invoke_handler(Call& call) {
  const CommandSpec* spec = find_command_spec(call.name);
  if (!spec) return false;
  // A name in the table but without a registered body gives false, just like an unknown one, and
  // the reply is left untouched.
  auto body = body_for(call.name);
  if (!body) return false;

  if (spec->mode == RunMode::OnReceivingThread) {
    try {
      // Decoding happens inside the try, so bad arguments reject the call instead of throwing out
      // of the handler.
      call.reply.resolve((*body)(decode_args(*spec, call)));
    } catch (const CommandError& e) {
      call.reply.reject(e.what());
    } catch (const std::exception& e) {
      call.reply.reject(e.what());
    }
    return true;
  }

  // The task may run after this function has returned, so it holds its own copies of the body and
  // the call. The bare spec pointer is enough because the table lives as long as the process.
  TaskPool::shared().spawn([spec, body = *body, call]() {
    try {
      answer_on_main(call.reply, body(decode_args(*spec, call)));
    } catch (const std::exception& e) {
      fail_on_main(call.reply, e.what());
    }
  });
  // True means the call was taken on, not that it succeeded; argument errors are also found inside
  // the task and reach the caller through the reply.
  return true;
}

}  // namespace mb
