#pragma once
// The program's own commands: their argument tables, argument decoding and the handler that
// answers every call whose name is not a plugin command.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/call.hpp"

namespace mb {

enum class ArgType {
  String,
  U16,
  U32,
  U64,
  TestSmtpArgs,      // {smtpHost, smtpPort u16, security, username}
  SendEmailArgs,     // TestSmtpArgs + {fromEmail, fromName, to [string], subject, body, attachmentPath, attachmentName}
  DayActivityList,   // [{id, titre, consigne}]
  ChildInputList,    // [{prenom, age_mois u32 | null}]
};

struct ArgSpec {
  const char* key;
  ArgType type;
};

enum class RunMode { OnReceivingThread, Task };

struct CommandSpec {
  const char* name;
  std::vector<ArgSpec> args;
  RunMode mode;
};

// The program's commands, in the order of the command table.
const std::vector<CommandSpec>& command_specs();
const CommandSpec* find_command_spec(std::string_view name);

// Checks the call's arguments against the table. Returns the argument object with exactly
// the declared keys; throws CommandError with the dispatch's texts.
json decode_args(const CommandSpec& spec, const Call& call);

// A command body: takes the decoded arguments, returns the answer or throws CommandError.
// The answer keeps the order of its object keys.
using CommandBody = std::function<ojson(const json& args)>;

// Bodies are registered by the modules that implement them; a name without a body is unknown.
void register_command(const std::string& name, CommandBody body);
void clear_registered_commands();  // tests only

// Answers the call (now, or from a task) and returns true; false when the name is unknown.
bool invoke_handler(Call& call);

std::string not_found_text(std::string_view name);

}  // namespace mb
