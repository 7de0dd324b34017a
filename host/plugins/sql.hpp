#pragma once
// The `sql` plugin: the interface's commands on its SQLite database, "sqlite:mirabou.db" in the
// roaming data folder (load, execute, select, close), and its snapshots and restore.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/migrations.hpp"
#include "framework/plugin.hpp"
#include "plugins/sql_connection.hpp"

namespace mb {

inline constexpr const char* kDatabaseAddress = "sqlite:mirabou.db";

class SqlPlugin : public Plugin {
 public:
  // `folder` holds the database file; `migrations` are checked and applied at every load.
  // `local` is the local data folder (photos, backups, the restore staging); when given, a restore
  // interrupted in an earlier run is undone here, before the database is first opened.
  SqlPlugin(std::filesystem::path folder, std::vector<Migration> migrations, std::filesystem::path local = {});
  std::string_view name() const override { return "sql"; }
  void handle(std::string_view command, Call call) override;

 private:
  // Each answers `call` now or from the connection's thread; a CommandError thrown here is
  // answered by `handle`.
  void load(const Call& call);
  void run(std::string_view command, const Call& call);
  void close(const Call& call);
  void snapshot(const Call& call);
  void restore(const Call& call);
  SqlConnection& connection(const std::string& address);

  std::filesystem::path folder_;
  std::filesystem::path local_;
  std::vector<Migration> migrations_;
  // By address; created at the first load and kept (closed or open) until the plugin goes.
  std::map<std::string, std::unique_ptr<SqlConnection>> connections_;
};

}  // namespace mb
