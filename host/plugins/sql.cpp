#include "plugins/sql.hpp"

#include <atomic>

#include "db/restore.hpp"
#include "db/snapshot.hpp"
#include "framework/main_loop.hpp"
#include "plugins/args.hpp"

namespace mb {

namespace {

using plugin_args::invalid;
using plugin_args::text;

// `values` may be left out; it stands for no values.
json values_arg(const Call& call, std::string_view command) {
  const json* v = plugin_args::member(call.args, "values");
  if (!v) return json::array();
  if (!v->is_array()) throw invalid(command, "values", "invalid type: " + v->dump() + ", expected a sequence");
  return *v;
}

std::string not_loaded(const std::string& address) { return "database " + address + " not loaded"; }

}  // namespace

SqlPlugin::SqlPlugin(std::filesystem::path folder, std::vector<Migration> migrations, std::filesystem::path local)
    : folder_(std::move(folder)), local_(std::move(local)), migrations_(std::move(migrations)) {
  if (!local_.empty()) recover_interrupted_restore({folder_, local_});
}

void SqlPlugin::handle(std::string_view command, Call call) {
  try {
    if (command == "load") return load(call);
    if (command == "execute" || command == "select") return run(command, call);
    if (command == "close") return close(call);
    if (command == "snapshot") return snapshot(call);
    if (command == "restore") return restore(call);
    call.reply.reject("Command plugin:sql|" + std::string(command) + " not found");
  } catch (const CommandError& e) {
    call.reply.reject(e.what());
  }
}

void SqlPlugin::load(const Call& call) {
  const std::string address = text(call, "load", "db");
  // Only the program's own database: the page never chooses which file the host opens.
  if (address != kDatabaseAddress) throw CommandError("invalid connection url: " + address);
  // Every load checks the file against the migration list (cheap when it is up to date), so a
  // retry after a failed run, or a restored older file, never gets a database with pending ones.
  connection(address).submit([this, reply = call.reply, address](SqlConnection& c) {
    try {
      c.open(migrations_);
      answer_on_main(reply, address);
    } catch (const CommandError& e) {
      fail_on_main(reply, e.what());
    }
  });
}

SqlConnection& SqlPlugin::connection(const std::string& address) {
  auto& connection = connections_[address];
  if (!connection) connection = std::make_unique<SqlConnection>(folder_ / "mirabou.db");
  return *connection;
}

// Runs on the connection's thread, so it sits in order between the page's own calls.
void SqlPlugin::snapshot(const Call& call) {
  const std::string address = text(call, "snapshot", "db");
  if (address != kDatabaseAddress) throw CommandError("invalid connection url: " + address);
  if (local_.empty()) throw CommandError("snapshot failed: no local data folder");
  const std::filesystem::path target = snapshot_target(local_, text(call, "snapshot", "target"));
  connection(address).submit([reply = call.reply, file = folder_ / "mirabou.db", target](SqlConnection&) {
    try {
      snapshot_database(file, target);
      answer_on_main(reply, target.string());
    } catch (const std::exception& e) {
      fail_on_main(reply, e.what());
    }
  });
}

void SqlPlugin::restore(const Call& call) {
  const std::string address = text(call, "restore", "db");
  if (address != kDatabaseAddress) throw CommandError("invalid connection url: " + address);
  if (local_.empty()) throw CommandError("restore failed: no local data folder");
  connection(address).submit([this, reply = call.reply, layout = RestoreLayout{folder_, local_}](SqlConnection& c) {
    try {
      RestoreHooks hooks;
      hooks.close_live = [&c] { c.close(); };
      hooks.reopen_live = [this, &c] { c.open(migrations_); };
      restore_from_staging(layout, migrations_, hooks);
      answer_on_main(reply, true);
    } catch (const std::exception& e) {
      fail_on_main(reply, e.what());
    }
  });
}

void SqlPlugin::run(std::string_view command, const Call& call) {
  const std::string address = text(call, command, "db");
  const std::string query = text(call, command, "query");
  json values = values_arg(call, command);
  const auto found = connections_.find(address);
  if (found == connections_.end()) throw CommandError(not_loaded(address));
  const bool rows = command == "select";
  found->second->submit([reply = call.reply, address, query, values = std::move(values), rows](SqlConnection& c) {
    try {
      if (!c.is_open()) throw CommandError(not_loaded(address));
      if (rows)
        answer_on_main(reply, c.select(query, values));
      else
        answer_on_main(reply, c.execute(query, values));
    } catch (const CommandError& e) {
      fail_on_main(reply, e.what());
    }
  });
}

void SqlPlugin::close(const Call& call) {
  if (plugin_args::member(call.args, "db")) {
    const std::string address = text(call, "close", "db");
    const auto found = connections_.find(address);
    if (found == connections_.end()) throw CommandError(not_loaded(address));
    found->second->submit([reply = call.reply, address](SqlConnection& c) {
      if (!c.is_open()) return fail_on_main(reply, not_loaded(address));
      c.close();
      answer_on_main(reply, true);
    });
    return;
  }
  if (connections_.empty()) return call.reply.resolve(true);
  // Answers once every connection has closed.
  auto remaining = std::make_shared<std::atomic<std::size_t>>(connections_.size());
  for (auto& [address, connection] : connections_)
    connection->submit([reply = call.reply, remaining](SqlConnection& c) {
      c.close();
      if (--*remaining == 0) answer_on_main(reply, true);
    });
}

}  // namespace mb
