#include "plugins/sql.hpp"

#include <atomic>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "db/restore.hpp"
#include "db/snapshot.hpp"
#include "plugins/sql_connection.hpp"

namespace mb {

namespace {

std::string not_loaded(const std::string& address) { return "database " + address + " not loaded"; }

// Work for a connection's thread that answers `reply` with what `fn` returns, or with its failure.
template <class Fn>
SqlConnection::Work answering(ReplyOnce reply, Fn fn) {
  return [reply = via_main_loop(std::move(reply)), fn = std::move(fn)](SqlConnection& c) mutable {
    guard_reply(reply, "sql", [&] { std::move(reply).resolve(fn(c)); });
  };
}

// The plugin's state. Its commands run on the main loop, which alone touches the map; the
// database work itself runs on each connection's thread.
class SqlDatabases {
 public:
  SqlDatabases(std::filesystem::path folder, std::vector<Migration> migrations, std::filesystem::path local)
      : folder_(std::move(folder)), local_(std::move(local)), migrations_(std::move(migrations)) {
    if (!local_.empty()) recover_interrupted_restore({folder_, local_});
  }

  // Opens the program's database on its connection's thread right away, so that creating it and
  // applying the migrations overlaps the start of the window and of its web process instead of
  // following the page's first call. A failure is left for the page's load, which opens the file
  // again and so meets and reports it as it would have without this.
  void open_ahead() {
    connection(kDatabaseAddress).submit([this](SqlConnection& c) {
      try {
        c.open(migrations_);
        opened_ahead_ = true;
      } catch (const std::exception& e) {
        std::cerr << "[sql] opening the database at start failed, the page's load tries again: " << e.what() << "\n";
      }
    });
  }

  void load(const json& args, ReplyOnce& reply) {
    const std::string address = args.at("db");
    // Every load checks the file against the migration list (cheap when it is up to date), so a
    // retry after a failed run, or a restored older file, never gets a database with pending ones.
    // The one exception is the first load after an opening ahead that succeeded: that opening
    // checked and migrated the file a moment ago, and nothing else has reached it since.
    SqlConnection& target = connection(address);
    load_asked_ = true;
    target.submit(answering(std::move(reply), [this, address](SqlConnection& c) -> ojson {
      // Only the program's database is opened ahead, and only its thread may touch the flag.
      const bool fresh = address == kDatabaseAddress && std::exchange(opened_ahead_, false);
      if (!fresh || !c.is_open()) c.open(migrations_);
      return address;
    }));
  }

  // On the connection's thread, so a snapshot sits in order between the page's own calls; it
  // reads the file through a connection of its own, loaded database or not.
  void snapshot(const json& args, ReplyOnce& reply) {
    if (local_.empty()) throw CommandError("snapshot failed: no local data folder");
    const std::filesystem::path target = snapshot_target(local_, args.at("target").get<std::string>());
    connection(args.at("db")).submit(
        answering(std::move(reply), [file = folder_ / "mirabou.db", target](SqlConnection&) -> ojson {
          snapshot_database(file, target);
          return target.string();
        }));
  }

  void restore(const json& args, ReplyOnce& reply) {
    if (local_.empty()) throw CommandError("restore failed: no local data folder");
    connection(args.at("db")).submit(
        answering(std::move(reply), [this, layout = RestoreLayout{folder_, local_}](SqlConnection& c) -> ojson {
          RestoreHooks hooks;
          hooks.close_live = [&c] { c.close(); };
          hooks.reopen_live = [this, &c] { c.open(migrations_); };
          restore_from_staging(layout, migrations_, hooks);
          return true;
        }));
  }

  void run(const json& args, ReplyOnce& reply, bool rows) {
    const std::string address = args.at("db");
    std::string query = args.at("query");
    json values = args.value("values", json::array());
    opened(address).submit([reply = via_main_loop(std::move(reply)), address, query = std::move(query),
                            values = std::move(values), rows](SqlConnection& c) mutable {
      guard_reply(reply, "sql", [&] {
        if (!c.is_open()) throw CommandError(not_loaded(address));
        if (rows) return std::move(reply).resolve_text(c.select(query, values));
        std::move(reply).resolve(c.execute(query, values));
      });
    });
  }

  void close(const json& args, ReplyOnce& reply) {
    if (args.contains("db")) {
      const std::string address = args.at("db");
      opened(address).submit(answering(std::move(reply), [address](SqlConnection& c) -> ojson {
        if (!c.is_open()) throw CommandError(not_loaded(address));
        c.close();
        return true;
      }));
      return;
    }
    if (connections_.empty()) return std::move(reply).resolve(true);
    // Answers once every connection has closed.
    auto shared = std::make_shared<ReplyOnce>(via_main_loop(std::move(reply)));
    auto remaining = std::make_shared<std::atomic<std::size_t>>(connections_.size());
    for (auto& [address, connection] : connections_)
      connection->submit([shared, remaining](SqlConnection& c) {
        c.close();
        if (--*remaining == 0) std::move(*shared).resolve(true);
      });
  }

 private:
  // Only the program's own database: the page never chooses which file the host opens.
  SqlConnection& connection(const std::string& address) {
    if (address != kDatabaseAddress) throw CommandError("invalid connection url: " + address);
    auto& connection = connections_[address];
    if (!connection) connection = std::make_unique<SqlConnection>(folder_ / "mirabou.db");
    return *connection;
  }

  // A connection opened ahead is not the page's until it has asked to load it.
  SqlConnection& opened(const std::string& address) {
    const auto found = connections_.find(address);
    if (found == connections_.end() || !load_asked_) throw CommandError(not_loaded(address));
    return *found->second;
  }

  std::filesystem::path folder_;
  std::filesystem::path local_;
  std::vector<Migration> migrations_;
  // By address; created at the first load (or the opening ahead) and kept, closed or open, until
  // the plugin goes.
  std::map<std::string, std::unique_ptr<SqlConnection>> connections_;
  // On the main loop: the page has loaded a database at least once.
  bool load_asked_ = false;
  // On the program database's connection thread: opened ahead, and not yet handed to the page's
  // first load.
  bool opened_ahead_ = false;
};

}  // namespace

std::vector<CommandRow> sql_commands(std::filesystem::path folder, std::vector<Migration> migrations,
                                     std::filesystem::path local, SqlOpening opening) {
  auto dbs = std::make_shared<SqlDatabases>(std::move(folder), std::move(migrations), std::move(local));
  if (opening == SqlOpening::at_start) dbs->open_ahead();
  const ArgSpec db{"db", args::text()};
  const ArgSpec query{"query", args::text()};
  // `values` may be left out; it stands for no values.
  const ArgSpec values{"values", args::sequence(), true};
  const auto row = [](const char* name, std::vector<ArgSpec> specs, CommandBody body) {
    return CommandRow{std::string("plugin:sql|") + name, std::move(specs), RunMode::MainThread, "main", std::move(body)};
  };
  return {
      row("load", {db}, [dbs](const json& a, ReplyOnce& r) { dbs->load(a, r); }),
      row("execute", {db, query, values}, [dbs](const json& a, ReplyOnce& r) { dbs->run(a, r, false); }),
      row("select", {db, query, values}, [dbs](const json& a, ReplyOnce& r) { dbs->run(a, r, true); }),
      row("close", {{"db", args::text(), true}}, [dbs](const json& a, ReplyOnce& r) { dbs->close(a, r); }),
      row("snapshot", {db, {"target", args::text()}}, [dbs](const json& a, ReplyOnce& r) { dbs->snapshot(a, r); }),
      row("restore", {db}, [dbs](const json& a, ReplyOnce& r) { dbs->restore(a, r); }),
  };
}

}  // namespace mb
