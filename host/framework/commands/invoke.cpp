#include "framework/commands/invoke.hpp"

#include <glib.h>

#include <iostream>
#include <thread>

#include "framework/commands/capabilities.hpp"
#include "framework/commands/excerpt.hpp"
#include "framework/platform/gref.hpp"
#include "framework/platform/task_pool.hpp"

namespace mb {

std::string too_deep_text() {
  return "malformed call: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

Call call_from_message(std::string_view text) {
  // The callback sees each array or object start with the number of levels around it.
  const json msg = json::parse(text.begin(), text.end(), [](int depth, json::parse_event_t event, json&) {
    const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && depth >= kMaxJsonDepth) throw CommandError(FailureKind::invalid, too_deep_text());
    return true;
  });
  Call call;
  call.name = msg.at("cmd").get<std::string>();
  if (msg.contains("bytes")) {
    gsize len = 0;
    const GOwned<guchar> decoded(g_base64_decode(msg.at("bytes").get<std::string>().c_str(), &len));
    call.bytes = std::string(reinterpret_cast<char*>(decoded.get()), len);
  } else {
    call.args = msg.value("args", json::object());
  }
  return call;
}

std::string not_found_text(std::string_view name) { return "Command " + excerpt(name) + " not found"; }

void Invoker::dispatch(Call call) const {
  const auto row = registry_.find(call.name);
  // A plugin command is known only through its grant: an unknown one is simply not allowed.
  const bool plugin = std::string_view(call.name).starts_with("plugin:");
  if (!row) {
    if (plugin) std::move(call.reply).reject({FailureKind::denied, not_allowed_text(call.name)});
    else std::move(call.reply).reject({FailureKind::not_found, not_found_text(call.name)});
    return;
  }
  if (row->grant && *row->grant != call.window) {
    std::move(call.reply).reject({FailureKind::denied, not_allowed_text(call.name)});
    return;
  }
  if (row->mode == RunMode::MainThread) return run_command(*row, std::move(call));
  // Each call gets its own task; calls of one command may run side by side.
  call.reply = via_main_loop(std::move(call.reply));
  if (row->mode == RunMode::OwnThread) {
    // A thread that cannot start drops the call, whose reply then answers the no-answer text.
    try {
      std::thread([row, call = std::move(call)]() mutable { run_command(*row, std::move(call)); }).detach();
    } catch (const std::exception& e) {
      std::cerr << "[" << row->name << "] no thread for the call: " << e.what() << "\n";
    }
    return;
  }
  TaskPool& pool = row->mode == RunMode::NetworkTask ? TaskPool::network() : TaskPool::shared();
  pool.spawn([row, call = std::move(call)]() mutable { run_command(*row, std::move(call)); });
}

}  // namespace mb
