#pragma once
// The one table of the commands the interface can call. Each module contributes its rows; a row
// holds everything about a command: its name, its argument readers, where it runs, the grant a
// window needs to call it, and its body. The grant list and the list the tests compare with the
// interface's command map are both read from here, so nothing is kept twice.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/commands/arg_readers.hpp"
#include "framework/commands/call.hpp"
#include "framework/platform/unique_function.hpp"

namespace mb {

enum class RunMode {
  MainThread,  // on the thread that received the call, answered before dispatch returns or handed on
  Task,        // as one task on the shared pool; the reply travels back to the main loop
  NetworkTask, // as Task, on the small pool of work that waits on the network (mail servers, outside
               // services), so a slow or hostile server never delays the file commands
  OwnThread,   // on a thread started for this call alone: work that blocks for minutes (the sign-in's
               // redirect listener) must not hold a worker of either pool
};

// A body gets the decoded arguments and the reply. It answers now, or moves the reply to whatever
// answers later; throwing answers the exception as a failure (a CommandError's kind, a system error's by its number). Returning with the reply still unanswered
// answers "internal error: no answer".
using CommandBody = std::function<void(const json& args, ReplyOnce& reply)>;

// A body that answers with what it returns.
CommandBody returning(std::function<ojson(const json& args)> fn);

struct CommandRow {
  std::string name;  // a program command, or "plugin:<plugin>|<command>"
  std::vector<ArgSpec> args;
  RunMode mode = RunMode::MainThread;
  // The window label pattern that may call it; none for the program's own commands, which need no grant.
  std::optional<std::string> grant;
  CommandBody body;
};

class CommandRegistry {
 public:
  // Throws std::logic_error for a name already registered or a row without a body: both are
  // mistakes of the build, found when the program starts.
  void add(CommandRow row);
  void add(std::vector<CommandRow> rows);

  std::shared_ptr<const CommandRow> find(std::string_view name) const;
  // Every registered name, sorted.
  std::vector<std::string> names() const;
  // The rows that need a grant, by name.
  std::vector<std::shared_ptr<const CommandRow>> granted_rows() const;

 private:
  std::map<std::string, std::shared_ptr<const CommandRow>, std::less<>> rows_;
};

// The name a command's texts show: the part after "|" for a plugin command.
std::string_view text_name(std::string_view command);

// Decodes the call's arguments and runs the row's body on this thread; every failure becomes an
// error answer (and a log line when it was not one of the command's own texts).
void run_command(const CommandRow& row, Call call);

// Runs `fn`, which answers `reply`; an exception it throws becomes the error answer (and a log line
// under `tag` when it is not a CommandError). For work that runs away from the dispatch.
void guard_reply(ReplyOnce& reply, std::string_view tag, const std::function<void()>& fn);

}  // namespace mb
