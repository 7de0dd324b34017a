#include "plugins/sql.hpp"

#include <atomic>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "db/backup_archive.hpp"
#include "db/restore.hpp"
#include "db/snapshot.hpp"
#include "db/temporary_files.hpp"
#include "framework/commands/excerpt.hpp"
#include "plugins/fs.hpp"
#include "plugins/sql_connection.hpp"

namespace mb {

namespace {

std::string not_loaded(const std::string& address) { return "database " + excerpt(address) + " not loaded"; }

// Bounds of one batch (runs of its statements, and text): a writer sends its queued statements a
// few thousand at a time, and a call past these is a page gone wrong, refused before anything runs.
constexpr std::size_t kMaxBatchStatements = 10'000;
constexpr std::size_t kMaxBatchTextBytes = 64u << 20;

// The batch's size: its runs, and its text (statements and the texts bound to them).
struct BatchSize {
  std::size_t runs = 0;
  std::size_t text_bytes = 0;
};
BatchSize batch_size(const json& statements) {
  BatchSize size;
  for (const auto& statement : statements) {
    size.text_bytes += statement.at("query").get_ref<const std::string&>().size();
    for (const auto& values : statement.at("rows")) {
      ++size.runs;
      for (const auto& value : values)
        if (value.is_string()) size.text_bytes += value.get_ref<const std::string&>().size();
    }
  }
  return size;
}

void check_batch_bounds(const json& statements) {
  const BatchSize size = batch_size(statements);
  if (size.runs > kMaxBatchStatements || size.text_bytes > kMaxBatchTextBytes)
    throw CommandError(FailureKind::too_large, "lot refusé : plus de " + std::to_string(kMaxBatchStatements) +
                                                   " requêtes ou de " + std::to_string(kMaxBatchTextBytes >> 20) +
                                                   " Mo de texte");
}

// Work for a connection's thread that answers `reply` with what `fn` returns, or with its failure.
template <class Fn>
SqlConnection::Work answering(ReplyOnce reply, Fn fn) {
  return [reply = via_main_loop(std::move(reply)), fn = std::move(fn)](SqlConnection& c) mutable {
    guard_reply(reply, "sql", [&] { std::move(reply).resolve(fn(c)); });
  };
}

// The one backup or restore under way, and how far it has gone. A second one is refused while it
// runs: both would write the same work files. It ends when its answer leaves (see
// answering_after_end), or else when the last holder of the claim lets go.
class BackupJob {
 public:
  class Claim {
   public:
    explicit Claim(BackupJob& job) : job_(job) {}
    ~Claim() { end(); }
    void report(std::string_view step, std::size_t done, std::size_t total) {
      std::lock_guard lock(job_.mutex_);
      if (!ended_) job_.progress_ = {{"step", step}, {"done", done}, {"total", total}};
    }
    // Frees the job for the next backup. Once only: a later backup may hold it by then.
    void end() {
      std::lock_guard lock(job_.mutex_);
      if (std::exchange(ended_, true)) return;
      job_.running_ = false;
      job_.progress_ = nullptr;
    }

   private:
    BackupJob& job_;
    bool ended_ = false;  // under job_.mutex_
  };

  std::shared_ptr<Claim> claim() {
    std::lock_guard lock(mutex_);
    if (running_) throw CommandError(FailureKind::busy, "backup:busy");
    running_ = true;
    progress_ = nullptr;
    return std::make_shared<Claim>(*this);
  }
  // The last step reported, or null when nothing runs.
  ojson progress() {
    std::lock_guard lock(mutex_);
    return running_ ? progress_ : ojson(nullptr);
  }

 private:
  std::mutex mutex_;
  bool running_ = false;
  ojson progress_;
};

// A reply that ends the job before it answers, whichever way: once the page hears "ok" (or a
// failure), a new backup may start at once.
ReplyOnce answering_after_end(ReplyOnce reply, std::shared_ptr<BackupJob::Claim> job) {
  auto inner = std::make_shared<ReplyOnce>(std::move(reply));
  return ReplyOnce(
      [inner, job](ojson value) {
        job->end();
        std::move(*inner).resolve(std::move(value));
      },
      [inner, job](Failure failure) {
        job->end();
        std::move(*inner).reject(std::move(failure));
      });
}

// The plugin's state. Its commands run on the main loop, which alone touches the map; the
// database work itself runs on each connection's thread.
class SqlDatabases : public std::enable_shared_from_this<SqlDatabases> {
 public:
  SqlDatabases(std::filesystem::path folder, std::vector<Migration> migrations, std::filesystem::path local,
               std::shared_ptr<const FileScopes> scopes)
      : folder_(std::move(folder)),
        local_(std::move(local)),
        migrations_(std::move(migrations)),
        scopes_(std::move(scopes)) {
    if (!local_.empty()) {
      recover_interrupted_restore({folder_, local_});
      remove_temporary_leftovers(local_);
    }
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
    if (local_.empty()) throw CommandError(FailureKind::internal, "snapshot failed: no local data folder");
    const std::filesystem::path target = snapshot_target(local_, args.at("target").get<std::string>());
    connection(args.at("db")).submit(
        answering(std::move(reply), [file = folder_ / "mirabou.db", target](SqlConnection&) -> ojson {
          snapshot_database(file, target);
          return target.string();
        }));
  }

  // Writes a backup archive to the file the user chose. The database is copied on its connection's
  // thread, in order with the page's calls; the archive is then written on a thread of its own, so
  // the page's database calls go on meanwhile.
  void export_backup(const json& args, ReplyOnce& reply) {
    const std::filesystem::path target = chosen_path(args, true);
    SqlConnection& live = connection(args.at("db"));
    auto job = job_.claim();
    job->report("database", 0, 0);
    const std::filesystem::path snapshot = backup_snapshot_path(local_);
    live.submit([reply = answering_after_end(via_main_loop(std::move(reply)), job), job, snapshot, target,
                 limits = limits_, file = folder_ / "mirabou.db", photos = local_ / "photos"](SqlConnection&) mutable {
      guard_reply(reply, "sql", [&] {
        std::optional<std::filesystem::path> database;
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
          snapshot_database(file, snapshot);
          database = snapshot;
        }
        std::thread([reply = std::move(reply), job, database, photos, target, limits]() mutable {
          guard_reply(reply, "sql", [&] {
            {
              struct Cleanup {
                const std::optional<std::filesystem::path>& file;
                ~Cleanup() {
                  std::error_code ec;
                  if (file) std::filesystem::remove(*file, ec);
                }
              } cleanup{database};
              write_backup_archive(
                  database, photos, target, std::time(nullptr),
                  [&job](std::string_view step, std::size_t done, std::size_t total) { job->report(step, done, total); },
                  limits);
            }
            std::move(reply).resolve(true);
          });
        }).detach();
      });
    });
  }

  // Replaces the database and the photos with an archive's. The archive is checked and unpacked
  // on a thread of its own; the validation and the swap then run on the connection's thread, which
  // closes and reopens the live file.
  void restore_backup(const json& args, ReplyOnce& reply) {
    const std::filesystem::path archive = chosen_path(args, false);
    SqlConnection* live = &connection(args.at("db"));
    auto job = job_.claim();
    job->report("reading", 0, 0);
    std::thread([self = shared_from_this(), reply = answering_after_end(via_main_loop(std::move(reply)), job), job,
                 archive, live]() mutable {
      guard_reply(reply, "sql", [&] {
        const RestoreLayout layout{self->folder_, self->local_};
        try {
          // The database is checked (and migrated) as soon as it is unpacked, before any photo.
          unpack_backup_archive(
              archive, layout.work(), self->limits_,
              [&job](std::string_view step, std::size_t done, std::size_t total) { job->report(step, done, total); },
              [&](const std::filesystem::path&) { check_unpacked_database(layout, self->migrations_); });
        } catch (...) {
          discard_unpacked(layout);
          throw;
        }
        job->report("checking", 0, 0);
        live->submit(answering(std::move(reply), [self, layout](SqlConnection& c) -> ojson {
          RestoreHooks hooks;
          hooks.close_live = [&c] { c.close(); };
          hooks.reopen_live = [&self, &c] { c.open(self->migrations_); };
          swap_in_checked(layout, hooks);
          return true;
        }));
      });
    }).detach();
  }

  ojson backup_progress() { return job_.progress(); }

  void run(const json& args, ReplyOnce& reply, bool rows) {
    const std::string address = args.at("db");
    std::string query = args.at("query");
    json values = args.value("values", json::array());
    opened(address).submit([reply = via_main_loop(std::move(reply)), address, query = std::move(query),
                            values = std::move(values), rows](SqlConnection& c) mutable {
      guard_reply(reply, "sql", [&] {
        if (!c.is_open()) throw CommandError(FailureKind::invalid, not_loaded(address));
        if (rows) return std::move(reply).resolve_text(c.select(query, values));
        std::move(reply).resolve(c.execute(query, values));
      });
    });
  }

  // Runs a list of statements in one call, on the same connection and in order with the page's
  // other calls, so inside the page's open transaction when there is one.
  void run_batch(const json& args, ReplyOnce& reply) {
    const std::string address = args.at("db");
    json statements = args.at("statements");
    check_batch_bounds(statements);
    opened(address).submit(answering(std::move(reply), [address, statements = std::move(statements)](SqlConnection& c) -> ojson {
      if (!c.is_open()) throw CommandError(FailureKind::invalid, not_loaded(address));
      return c.execute_batch(statements);
    }));
  }

  void close(const json& args, ReplyOnce& reply) {
    if (args.contains("db")) {
      const std::string address = args.at("db");
      opened(address).submit(answering(std::move(reply), [address](SqlConnection& c) -> ojson {
        if (!c.is_open()) throw CommandError(FailureKind::invalid, not_loaded(address));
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
  // The archive path of a backup or restore, as the user picked it: inside the file scope (a save
  // dialog's pick lets it be written), and never one of the program's own protected files.
  std::filesystem::path chosen_path(const json& args, bool written) const {
    if (local_.empty() || !scopes_) throw CommandError(FailureKind::internal, "backup failed: no local data folder");
    const std::string raw = args.at("path");
    const auto path = normalize_path(raw);
    if (!path || !scopes_->fs.allows(*path) || (written && !scopes_->fs.allows_change(*path)))
      throw CommandError(FailureKind::denied, forbidden_path_text(raw));
    return *path;
  }

  // Only the program's own database: the page never chooses which file the host opens.
  SqlConnection& connection(const std::string& address) {
    if (address != kDatabaseAddress) throw CommandError(FailureKind::invalid, "invalid connection url: " + excerpt(address));
    auto& connection = connections_[address];
    if (!connection) connection = std::make_unique<SqlConnection>(folder_ / "mirabou.db");
    return *connection;
  }

  // A connection opened ahead is not the page's until it has asked to load it.
  SqlConnection& opened(const std::string& address) {
    const auto found = connections_.find(address);
    if (found == connections_.end() || !load_asked_) throw CommandError(FailureKind::invalid, not_loaded(address));
    return *found->second;
  }

  std::filesystem::path folder_;
  std::filesystem::path local_;
  std::vector<Migration> migrations_;
  std::shared_ptr<const FileScopes> scopes_;
  // The same limits for writing an archive and for restoring one: what a backup answers "ok" for,
  // the restore takes.
  const BackupLimits limits_{};
  BackupJob job_;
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
                                     std::filesystem::path local, SqlOpening opening,
                                     std::shared_ptr<const FileScopes> scopes) {
  auto dbs = std::make_shared<SqlDatabases>(std::move(folder), std::move(migrations), std::move(local),
                                            std::move(scopes));
  if (opening == SqlOpening::at_start) dbs->open_ahead();
  const ArgSpec db{"db", args::text()};
  const ArgSpec query{"query", args::text()};
  const ArgSpec path{"path", args::text()};
  // `values` may be left out; it stands for no values.
  const ArgSpec values{"values", args::sequence(), true};
  // Each statement runs once for every list of values in `rows`.
  const ArgSpec statements{"statements", args::list(args::record("statement", {{"query", args::text()},
                                                                               {"rows", args::list(args::sequence())}}))};
  const auto row = [](const char* name, std::vector<ArgSpec> specs, CommandBody body) {
    return CommandRow{std::string("plugin:sql|") + name, std::move(specs), RunMode::MainThread, "main", std::move(body)};
  };
  return {
      row("load", {db}, [dbs](const json& a, ReplyOnce& r) { dbs->load(a, r); }),
      row("execute", {db, query, values}, [dbs](const json& a, ReplyOnce& r) { dbs->run(a, r, false); }),
      row("select", {db, query, values}, [dbs](const json& a, ReplyOnce& r) { dbs->run(a, r, true); }),
      row("execute_batch", {db, statements}, [dbs](const json& a, ReplyOnce& r) { dbs->run_batch(a, r); }),
      row("close", {{"db", args::text(), true}}, [dbs](const json& a, ReplyOnce& r) { dbs->close(a, r); }),
      row("snapshot", {db, {"target", args::text()}}, [dbs](const json& a, ReplyOnce& r) { dbs->snapshot(a, r); }),
      row("export_backup", {db, path}, [dbs](const json& a, ReplyOnce& r) { dbs->export_backup(a, r); }),
      row("restore_backup", {db, path}, [dbs](const json& a, ReplyOnce& r) { dbs->restore_backup(a, r); }),
      row("backup_progress", {}, [dbs](const json&, ReplyOnce& r) { std::move(r).resolve(dbs->backup_progress()); }),
  };
}

}  // namespace mb
