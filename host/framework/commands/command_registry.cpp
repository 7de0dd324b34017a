/*
 * Holds the command rows by name and runs one call so that an exception ends as an error answer, a
 * log line or both. Rows are stored as shared constant objects, so a caller can keep one while its
 * call runs on another thread. `run_command` decodes the arguments and calls the body inside
 * `guarded`, which turns what was thrown into a failure and leaves `fail` to answer or log it.
 */
#include "framework/commands/command_registry.hpp"

#include <iostream>
#include <stdexcept>


namespace mb {

namespace {

// Answers a failure, unless the body already handed the reply on (then only the log knows).
void fail(ReplyOnce& reply, std::string_view tag, Failure failure, bool unexpected) {
  if (unexpected) std::cerr << "[" << tag << "] unexpected failure: " << failure.detail << "\n";
  // A body that moved the reply on leaves this one empty, so answering here is no longer possible.
  if (reply.pending()) {
    std::move(reply).reject(std::move(failure));
  } else if (!unexpected) {
    std::cerr << "[" << tag << "] failure after the call was answered: " << failure.detail << "\n";
  }
}

template <class Fn>
void guarded(ReplyOnce& reply, std::string_view tag, Fn&& fn) {
  try {
    fn();
  } catch (const CommandError& e) {
    fail(reply, tag, e.failure(), false);
  } catch (const std::exception& e) {
    // A system error (a file the body opened, a folder it created) keeps the kind of its number.
    fail(reply, tag, failure_of(e), true);
  } catch (...) {
    fail(reply, tag, {FailureKind::internal, "internal error: unknown failure"}, true);
  }
}

}  // namespace

CommandBody returning(std::function<ojson(const json& args)> fn) {
  return [fn = std::move(fn)](const json& args, ReplyOnce& reply) { std::move(reply).resolve(fn(args)); };
}

void CommandRegistry::add(CommandRow row) {
  if (!row.body) throw std::logic_error("command " + row.name + " has no body");
  if (rows_.count(row.name)) throw std::logic_error("command " + row.name + " is registered twice");
  // The key is copied first because moving the row empties `row.name` before the map could read
  // it.
  std::string name = row.name;
  rows_.emplace(std::move(name), std::make_shared<const CommandRow>(std::move(row)));
}

void CommandRegistry::add(std::vector<CommandRow> rows) {
  // Rows are added one by one: when one throws, those before it stay registered.
  for (auto& row : rows) add(std::move(row));
}

std::shared_ptr<const CommandRow> CommandRegistry::find(std::string_view name) const {
  // Exact and case-sensitive: no trimming, aliases or prefixes.
  auto it = rows_.find(name);
  return it == rows_.end() ? nullptr : it->second;
}

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, row] : rows_) out.push_back(name);
  return out;
}

std::vector<std::shared_ptr<const CommandRow>> CommandRegistry::granted_rows() const {
  std::vector<std::shared_ptr<const CommandRow>> out;
  for (const auto& [name, row] : rows_)
    if (row->grant) out.push_back(row);
  return out;
}

std::string_view text_name(std::string_view command) {
  // "plugin:disk|read" gives "read"; "plugin:disk" and "disk|read" come back whole, since both
  // marks are needed.
  const auto bar = command.find('|');
  return command.starts_with("plugin:") && bar != std::string_view::npos ? command.substr(bar + 1) : command;
}

void run_command(const CommandRow& row, Call call) {
  guarded(call.reply, row.name, [&] {
    // Decoding happens inside the guard, so a refused argument is answered like a failure of the
    // body, which then never runs.
    const json args = read_args(text_name(row.name), row.args, call.args, call.bytes);
    row.body(args, call.reply);
  });
}

void guard_reply(ReplyOnce& reply, std::string_view tag, const std::function<void()>& fn) { guarded(reply, tag, fn); }

}  // namespace mb
