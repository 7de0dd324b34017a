// The sql plugin's commands: addresses, binding, decoding, statements and the connection.
#include <thread>

#include <sys/stat.h>

#include "sql_support.hpp"

namespace mb::test {
namespace {

TEST(SqlPlugin, AddressesAndLifecycle) {
  SqlHost host;
  const std::string not_loaded = "database sqlite:mirabou.db not loaded";
  EXPECT_EQ(host.execute("SELECT 1").error, not_loaded);
  EXPECT_EQ(host.call("close", {{"db", kDatabaseAddress}}).error, not_loaded);
  EXPECT_EQ(host.call("load", {{"db", "sqlite:other.db"}}).error, "invalid connection url: sqlite:other.db");
  EXPECT_EQ(host.call("load", {{"db", "sqlite:../mirabou.db"}}).error, "invalid connection url: sqlite:../mirabou.db");
  EXPECT_EQ(host.call("select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}, {"values", json::array()}}).error,
            "database sqlite:other.db not loaded");
  EXPECT_EQ(host.call("load", json::object()).error,
            "invalid args `db` for command `load`: command load missing required key db");
  EXPECT_FALSE(std::filesystem::exists(host.file()));

  EXPECT_EQ(host.load().value, ojson(kDatabaseAddress));
  EXPECT_TRUE(std::filesystem::exists(host.file()));
  EXPECT_EQ(host.rows("PRAGMA journal_mode"), ojson::parse(R"([{"journal_mode":"wal"}])"));
  EXPECT_EQ(host.rows("PRAGMA foreign_keys"), ojson::parse(R"([{"foreign_keys":1}])"));
  EXPECT_EQ(host.execute("SELECT 1", {{1}}).error, std::nullopt) << "values may outnumber placeholders";
  EXPECT_EQ(host.call("execute", {{"db", kDatabaseAddress}, {"query", "SELECT 1"}}).value, ojson::parse("[0,0]"))
      << "values may be left out";

  EXPECT_EQ(host.call("close", json::object()).value, ojson(true));
  EXPECT_EQ(host.execute("SELECT 1").error, not_loaded);
  EXPECT_EQ(host.call("close", {{"db", kDatabaseAddress}}).error, not_loaded);
  EXPECT_EQ(host.call("close", json::object()).value, ojson(true)) << "closing everything twice is fine";
  EXPECT_EQ(host.load().value, ojson(kDatabaseAddress));
  EXPECT_EQ(host.call("close", {{"db", kDatabaseAddress}}).value, ojson(true));
}

TEST(SqlPlugin, BindsValuesByKind) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE t (i INTEGER, x TEXT, r REAL)").error);
  struct Case {
    const char* sql;
    json values;
    const char* row;  // the inserted row, read back
  };
  const Case cases[] = {
      // Every number is bound as REAL: column affinity makes 1.0 an integer in INTEGER columns
      // and the text "1.0" in TEXT columns.
      {"INSERT INTO t VALUES ($1, $1, $1)", {1}, R"({"i":1,"x":"1.0","r":1.0})"},
      {"INSERT INTO t VALUES ($1, $2, $3)", {2.5, -7, 9007199254740993}, R"({"i":2.5,"x":"-7.0","r":9007199254740992.0})"},
      {"INSERT INTO t VALUES ($1, $2, $3)", {true, false, nullptr}, R"({"i":"true","x":"false","r":null})"},
      {"INSERT INTO t VALUES (NULL, $1, NULL)", json::array({json::parse(R"({"a":[1,"é"]})")}), R"({"i":null,"x":"{\"a\":[1,\"é\"]}","r":null})"},
      {"INSERT INTO t VALUES (NULL, $1, NULL)", json::array({json::array({"x", 2})}), R"({"i":null,"x":"[\"x\",2]","r":null})"},
      // Numbered placeholders address the values, whatever their order or repetition.
      {"INSERT INTO t VALUES (?2, ?1, $2)", {"a", 3}, R"({"i":3,"x":"a","r":3.0})"},
      // Bare placeholders take the values in order.
      {"INSERT INTO t VALUES (?, ?, ?)", {4, "b", 0.5}, R"({"i":4,"x":"b","r":0.5})"},
      // Binding stops at the first placeholder past the values: later ones stay NULL too.
      {"INSERT INTO t VALUES ($1, $3, $2)", {5, 6}, R"({"i":5,"x":null,"r":null})"},
      {"INSERT INTO t VALUES (?, ?, ?)", {7}, R"({"i":7,"x":null,"r":null})"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(host.execute("DELETE FROM t").error);
    const Outcome o = host.execute(c.sql, c.values);
    ASSERT_FALSE(o.error) << c.sql << ": " << *o.error;
    EXPECT_EQ(host.rows("SELECT i, x, r FROM t"), ojson::array({ojson::parse(c.row)})) << c.sql;
  }
  EXPECT_EQ(host.rows("SELECT $1 AS a, $2 AS b", {"only"}), ojson::parse(R"([{"a":"only","b":null}])"));
  EXPECT_EQ(host.select("SELECT :name", {1}).error, "unsupported SQL parameter format: :name");
  EXPECT_EQ(host.select("SELECT @name", {1}).error, "unsupported SQL parameter format: @name");
  EXPECT_EQ(host.select("SELECT $name", {1}).error, "parameters with non-integer names are not currently supported: $name");
  EXPECT_EQ(host.rows("SELECT $99999999999999999999999 AS a, $1 AS b", {1}), ojson::parse(R"([{"a":null,"b":null}])"));
  EXPECT_EQ(host.select("SELECT 1", "not a list").error,
            "invalid args `values` for command `select`: invalid type: string, expected a sequence");
}

TEST(SqlPlugin, DecodesByDeclaredType) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE d (t TEXT, i INTEGER, n NUMERIC, r REAL, b BOOLEAN, dt DATETIME, bl BLOB,"
                            " big BIGINT, vc VARCHAR(10), j JSON)")
                   .error);
  ASSERT_FALSE(host.execute("INSERT INTO d VALUES ('é', 3, 4, 2, 1, '2024-01-02 03:04:05', x'00ff', 5, 'v', NULL)").error);
  EXPECT_EQ(host.rows("SELECT * FROM d"),
            ojson::parse(R"([{"t":"é","i":3,"n":4,"r":2.0,"b":true,"dt":"2024-01-02 03:04:05","bl":[0,255],"big":5,"vc":"v","j":null}])"));
  // A value its declared type cannot hold without loss comes back as stored.
  ASSERT_FALSE(host.execute("UPDATE d SET i = 1.5, b = 'oui', n = 'abc'").error);
  EXPECT_EQ(host.rows("SELECT i, b, n FROM d"), ojson::parse(R"([{"i":1.5,"b":"oui","n":"abc"}])"));
  // Computed columns follow the stored value; text is always valid UTF-8.
  EXPECT_EQ(host.rows("SELECT 1 + 1 AS a, 0.5 AS b, 'x' AS c, x'01' AS d, NULL AS e, CAST(x'41ff42' AS TEXT) AS f"),
            ojson::parse(R"([{"a":2,"b":0.5,"c":"x","d":[1],"e":null,"f":"A\ufffdB"}])"));
  ASSERT_FALSE(host.execute("UPDATE d SET j = '{}'").error);
  EXPECT_EQ(host.select("SELECT j FROM d").error, "unsupported datatype: JSON");
}

TEST(SqlPlugin, RowsKeepColumnOrderAndTheLastOfRepeatedNames) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  const ojson rows = host.rows("SELECT 1 AS zeta, 2 AS alpha, 3 AS zeta, 4 AS mid");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].dump(), R"({"zeta":3,"alpha":2,"mid":4})");
}

TEST(SqlPlugin, StatementTextsRunInOrder) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  // Changes count rows written directly by INSERT/UPDATE/DELETE statements of the text only;
  // the last inserted id is the connection's.
  EXPECT_EQ(host.execute("CREATE TABLE p (id INTEGER PRIMARY KEY, v TEXT);"
                         "INSERT INTO p (v) VALUES ($1), ($2);"
                         "UPDATE p SET v = v || '!' WHERE id = 1;"
                         "CREATE TABLE q (id INTEGER PRIMARY KEY, p INTEGER REFERENCES p(id) ON DELETE CASCADE);"
                         "SELECT * FROM p; -- trailing comment\n",
                         {"a", "b"})
                .value,
            ojson::parse("[3,2]"));
  ASSERT_FALSE(host.execute("INSERT INTO q (p) VALUES (1), (1), (2)").error);
  EXPECT_EQ(host.execute("DELETE FROM p WHERE id = 1").value, ojson::parse("[1,3]")) << "cascaded rows not counted";
  EXPECT_EQ(host.execute("UPDATE p SET v = 'z' WHERE id = 99").value, ojson::parse("[0,3]"));

  // A failing statement stops the text, and undoes the statements before it.
  EXPECT_EQ(host.execute("INSERT INTO p (id, v) VALUES (10, 'x'); INSERT INTO p (id, v) VALUES (10, 'y');"
                         " INSERT INTO p (id, v) VALUES (11, 'z')")
                .error,
            "UNIQUE constraint failed: p.id");
  EXPECT_EQ(host.rows("SELECT id, v FROM p ORDER BY id"), ojson::parse(R"([{"id":2,"v":"b"}])"));
  EXPECT_EQ(host.execute("SELEC 1").error, "near \"SELEC\": syntax error");
  // A select text answers the rows of all its statements.
  EXPECT_EQ(host.rows("SELECT $1 AS a; SELECT $1 AS b", {7}), ojson::parse(R"([{"a":7},{"b":7}])"));
}

// A NUL ends the text SQLite reads while the rest still waits to be run: such a text is refused,
// whatever comes before it, and the connection answers the next call.
TEST(SqlPlugin, ATextWithANulIsRefusedAndTheConnectionGoesOn) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE t (v TEXT)").error);
  using namespace std::string_literals;
  for (const std::string& sql : {"SELECT 1\0"s, "\0"s, "INSERT INTO t VALUES ('a');\0INSERT INTO t VALUES ('b')"s,
                                 "SELECT 1; -- a comment\0 SELECT 2"s, "INSERT INTO t VALUES ('a\0b')"s}) {
    SCOPED_TRACE(testing::PrintToString(sql));
    EXPECT_EQ(host.execute(sql).error, "requête refusée : le texte contient un caractère nul");
    EXPECT_EQ(host.select(sql).error, "requête refusée : le texte contient un caractère nul");
  }
  // Bound values may hold one: they are data, not statement text.
  EXPECT_EQ(host.execute("INSERT INTO t VALUES ($1)", {"a\0b"s}).value, ojson::parse("[1,1]"));
  EXPECT_EQ(host.rows("SELECT count(*) AS c FROM t"), ojson::parse(R"([{"c":1}])")) << "nothing of the refused texts ran";
}

TEST(SqlPlugin, TransactionsSpanSeparateCalls) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE t (v TEXT)").error);
  ASSERT_FALSE(host.execute("BEGIN").error);
  ASSERT_FALSE(host.execute("INSERT INTO t VALUES ('inside')").error);
  {
    Db outside(host.file());
    EXPECT_EQ(outside.rows("SELECT count(*) FROM t"), std::vector<std::string>{"0"}) << "not committed yet";
  }
  EXPECT_EQ(host.rows("SELECT v FROM t"), ojson::parse(R"([{"v":"inside"}])"));
  ASSERT_FALSE(host.execute("ROLLBACK").error);
  EXPECT_EQ(host.rows("SELECT count(*) AS n FROM t"), ojson::parse(R"([{"n":0}])"));

  // Closing with a transaction still open undoes it.
  ASSERT_FALSE(host.execute("BEGIN; INSERT INTO t VALUES ('lost')").error);
  ASSERT_TRUE(host.call("close", json::object()).value);
  ASSERT_TRUE(host.load().value);
  EXPECT_EQ(host.rows("SELECT count(*) AS n FROM t"), ojson::parse(R"([{"n":0}])"));
}

TEST(SqlPlugin, CallsAreServedInOrderOnOneConnection) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE seq (id INTEGER PRIMARY KEY, n INTEGER)").error);
  auto on_db = [](const char* query, json values = json::array()) {
    return json{{"db", kDatabaseAddress}, {"query", query}, {"values", std::move(values)}};
  };
  std::vector<std::pair<std::string, json>> calls = {{"execute", on_db("BEGIN")}};
  for (int i = 0; i < 200; ++i) calls.push_back({"execute", on_db("INSERT INTO seq (n) VALUES ($1)", {i})});
  calls.push_back({"select", on_db("SELECT count(*) AS c FROM seq WHERE n = id - 1")});
  calls.push_back({"execute", on_db("COMMIT")});
  const auto outs = host.batch(calls);
  for (const auto& o : outs) EXPECT_FALSE(o.error) << *o.error;
  EXPECT_EQ(outs[200].value, ojson::parse("[1,200]"));
  EXPECT_EQ(outs[201].value, ojson::parse(R"([{"c":200}])"));
}

TEST(SqlPlugin, NeverReachesAnotherFile) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  const auto other = host.file().parent_path() / "other.db";
  for (const std::string& sql : {"ATTACH DATABASE '" + other.string() + "' AS o", "VACUUM INTO '" + other.string() + "'"}) {
    EXPECT_TRUE(host.execute(sql).error) << sql;
  }
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(host.select("SELECT load_extension('libm')").error, "not authorized");
}

// What a hostile statement (a synced row turned into SQL, a page gone wrong) must not reach.
TEST(SqlPlugin, RefusesStatementsThatReachIntoTheLibraryOrTheSchema) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  struct Case {
    std::string sql, error;
  };
  for (const auto& c : std::vector<Case>{
           // The one-argument form answers a pointer into the library, the two-argument form sets one.
           {"SELECT hex(fts3_tokenizer('simple')) AS p", "not authorized to use function: fts3_tokenizer"},
           {"SELECT fts3_tokenizer('simple', x'4141414141414141') AS p", "not authorized to use function: fts3_tokenizer"},
           {"SELECT FTS3_Tokenizer('porter') AS p", "not authorized to use function: FTS3_Tokenizer"},
           // Defensive mode: no hand-made schema.
           {"PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'x'", "table sqlite_master may not be modified"},
       })
    EXPECT_EQ(host.select(c.sql).error, c.error) << c.sql;
  EXPECT_EQ(host.rows("PRAGMA trusted_schema"), ojson::parse(R"([{"trusted_schema":0}])"));
  // An ordinary full-text table still works.
  ASSERT_FALSE(host.execute("CREATE VIRTUAL TABLE t USING fts4(body); INSERT INTO t VALUES ('les petits loups')").error);
  EXPECT_EQ(host.rows("SELECT body FROM t WHERE t MATCH 'loups'"), ojson::parse(R"([{"body":"les petits loups"}])"));
}

// sha256() names a picture's derived files as the host does (lower-case hexadecimal of the text's
// bytes), so a query can answer the keys without the pictures; the schema of a synced or restored
// file cannot call it.
TEST(SqlPlugin, Sha256GivesTheKeyOfATextAndOnlyToDirectQueries) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  EXPECT_EQ(host.rows("SELECT sha256('abc') AS k, sha256($1) AS e, sha256(NULL) AS n", json::array({""})),
            ojson::parse(R"([{"k":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",)"
                         R"("e":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","n":null}])"));
  ASSERT_FALSE(host.execute("CREATE TABLE p (t TEXT); INSERT INTO p VALUES ('abc'); CREATE VIEW v AS SELECT sha256(t) AS k FROM p").error);
  EXPECT_EQ(host.select("SELECT k FROM v").error, "unsafe use of sha256()");
}

TEST(SqlPlugin, ATextOfSeveralStatementsIsAllOrNothing) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)").error);
  // Inside the interface's own transaction too: only the failing call's statements are undone.
  ASSERT_FALSE(host.execute("BEGIN").error);
  ASSERT_FALSE(host.execute("INSERT INTO t VALUES (1, 'kept')").error);
  EXPECT_EQ(host.execute("INSERT INTO t VALUES (2, 'a'); INSERT INTO t VALUES (1, 'dup')").error,
            "UNIQUE constraint failed: t.id");
  // A text may not end the transaction it runs in after statements of its own.
  EXPECT_EQ(host.execute("INSERT INTO t VALUES (3, 'b'); COMMIT").error, "not authorized");
  ASSERT_FALSE(host.execute("COMMIT").error);
  EXPECT_EQ(host.rows("SELECT id, v FROM t"), ojson::parse(R"([{"id":1,"v":"kept"}])"));
  // Outside a transaction, and with a failure while binding (a named placeholder).
  EXPECT_TRUE(host.execute("INSERT INTO t VALUES (4, 'c'); INSERT INTO t VALUES (5, :name)").error);
  EXPECT_EQ(host.rows("SELECT count(*) AS n FROM t"), ojson::parse(R"([{"n":1}])"));
  // A successful text stays, and the connection is left without a transaction.
  EXPECT_EQ(host.execute("INSERT INTO t VALUES (6, 'd'); INSERT INTO t VALUES (7, 'e')").value, ojson::parse("[2,7]"));
  Db outside(host.file());
  EXPECT_EQ(outside.value("SELECT count(*) FROM t"), "3");
}

// A batch: the statements of one call run in order on the connection, each once per list of
// values, each run answering what `execute` would; at the first failure none of them stays, and
// the detail names the failing run.
TEST(SqlPlugin, ABatchRunsItsStatementsInOrderAndAllOrNothing) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT NOT NULL)").error);
  auto batch = [&](json statements) {
    return host.call("execute_batch", {{"db", kDatabaseAddress}, {"statements", std::move(statements)}});
  };
  auto statement = [](const char* query, json rows = json::array({json::array()})) {
    return json{{"query", query}, {"rows", std::move(rows)}};
  };
  const auto count = [&] { return host.rows("SELECT count(*) AS n FROM t")[0]["n"].get<int>(); };

  // Each run sees the ones before it; a text of several statements is one run.
  EXPECT_EQ(batch({statement("INSERT INTO t (v) VALUES ($1)", {{"a"}, {"b"}}), statement("INSERT INTO t (v) VALUES ($1), ($1)", {{"c"}}),
                   statement("UPDATE t SET v = v || '!' WHERE v = 'c'"), statement("SELECT count(*) FROM t"),
                   statement("INSERT INTO t (v) VALUES ('d'); INSERT INTO t (v) VALUES ('e')"), statement("SELECT 1", json::array())})
                .value,
            ojson::parse("[[1,1],[1,2],[2,4],[2,4],[0,4],[2,6]]"));
  EXPECT_EQ(host.rows("SELECT group_concat(v, ' ') AS v FROM t"), ojson::parse(R"([{"v":"a b c! c! d e"}])"));
  EXPECT_EQ(batch(json::array()).value, ojson::array());

  // The first failure stops the batch and undoes it: the answer is its kind, and its run.
  const Outcome refused = batch({statement("INSERT INTO t (v) VALUES ('kept?')"), statement("INSERT INTO t (id, v) VALUES (1, 'dup')"),
                                 statement("INSERT INTO t (v) VALUES ('never')")});
  EXPECT_EQ(refused.kind, "constraint");
  EXPECT_EQ(refused.error, "statement 1: UNIQUE constraint failed: t.id");
  EXPECT_EQ(count(), 6);
  // Each run of a statement takes its own values, and answers or fails as its own.
  const char* insert = "INSERT INTO t (id, v) VALUES ($1, $2)";
  EXPECT_EQ(batch({statement("SELECT 1"), statement(insert, {{30, "x"}, {31, "y"}, {30, "z"}})}).error,
            "statement 3: UNIQUE constraint failed: t.id");
  EXPECT_EQ(batch({statement(insert, {{30, "x"}, {31}, {32, "z"}})}).error, "statement 1: NOT NULL constraint failed: t.v")
      << "values of the run before are not kept";
  EXPECT_EQ(count(), 6);

  // Inside the page's transaction: a failed batch leaves the statements before it, and the
  // transaction stays the page's to end.
  ASSERT_FALSE(host.execute("BEGIN").error);
  ASSERT_FALSE(host.execute("INSERT INTO t (v) VALUES ('before')").error);
  EXPECT_TRUE(batch({statement("INSERT INTO t (v) VALUES ('x')"), statement("INSERT INTO t (id, v) VALUES (1, 'dup')")}).error);
  EXPECT_EQ(batch({statement("INSERT INTO t (v) VALUES ('after')")}).value, ojson::parse("[[1,8]]"))
      << "the failed batch's id is given again, as SQLite does after a rollback";
  ASSERT_FALSE(host.execute("ROLLBACK").error);
  EXPECT_EQ(count(), 6);

  // A batch neither opens nor ends a transaction, nor reaches another file.
  for (const char* query : {"BEGIN", "COMMIT", "SAVEPOINT s", "INSERT INTO t (v) VALUES ('y'); COMMIT", "ATTACH DATABASE 'x.db' AS x"}) {
    EXPECT_EQ(batch({statement("INSERT INTO t (v) VALUES ('z')"), statement(query)}).error, "statement 1: not authorized") << query;
  }
  EXPECT_EQ(count(), 6);

  // Malformed and oversized batches are refused before anything runs.
  for (const json& bad : {json("INSERT"), json::array({json{{"rows", json::array()}}}), json::array({json{{"query", 1}, {"rows", json::array()}}}),
                          json::array({json{{"query", "SELECT 1"}}}), json::array({json{{"query", "SELECT 1"}, {"rows", json::array({"x"})}}})}) {
    EXPECT_EQ(batch(bad).kind, "invalid") << bad.dump();
  }
  const json many(std::vector<json>(10'001, json::array({"n"})));
  EXPECT_EQ(batch({statement("INSERT INTO t (v) VALUES ($1)", many)}).kind, "too_large");
  EXPECT_EQ(batch({statement("INSERT INTO t (v) VALUES ($1)", {{std::string(65u << 20, 'x')}})}).kind, "too_large");
  EXPECT_EQ(count(), 6);
  const json most(std::vector<json>(10'000, json::array({"n"})));
  EXPECT_EQ(batch({statement("INSERT INTO t (v) VALUES ($1)", most)}).value->size(), 10'000u);
  EXPECT_EQ(count(), 10'006);
  EXPECT_EQ(host.call("execute_batch", {{"db", "sqlite:other.db"}, {"statements", json::array()}}).error,
            "database sqlite:other.db not loaded");
}

TEST(SqlPlugin, AFileFromANewerBuildIsRefusedUntouched) {
  SqlHost host;
  const std::string later = std::to_string(migration_list().back().version + 1);
  {
    Db db(host.file());
    db.exec("PRAGMA journal_mode = DELETE");
    run_migrations(db.get(), migration_list());
    db.exec("INSERT INTO _schema_migrations (version, description, success, checksum, execution_time)"
            " VALUES (" + later + ", 'later', TRUE, x'00', 1)");
  }
  auto bytes = [&] {
    std::ifstream in(host.file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  EXPECT_EQ(host.load().error, "migration " + later + " was previously applied but is missing in the resolved migrations");
  EXPECT_EQ(bytes(), before);
  EXPECT_FALSE(std::filesystem::exists(host.file().string() + "-wal"));
}

TEST(SqlPlugin, TheDatabaseAndItsLogsArePrivate) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('x')").error);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((host.file().string() + suffix).c_str(), &st), 0) << suffix;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
  }
}

TEST(SqlPlugin, AnswersAreBounded) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  const std::string too_large = "résultat trop volumineux : plus de 500000 lignes ou de 32 Mo ; restreignez la requête";
  const std::string counting = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1) ";
  EXPECT_EQ(host.select(counting + "SELECT i FROM n", {500'000}).value->size(), 500'000u);
  EXPECT_EQ(host.select(counting + "SELECT i FROM n", {500'001}).error, too_large);
  // 30 MiB of text is still an answer; 40 MB is refused, and the next call is answered.
  EXPECT_EQ(host.select(counting + "SELECT printf('%.*c', 1048576, 'x') AS mb FROM n", {30}).value->size(), 30u);
  EXPECT_EQ(host.select(counting + "SELECT printf('%.*c', 1000000, 'x') AS mb FROM n", {40}).error, too_large);
  EXPECT_EQ(host.rows("SELECT 1 AS still"), ojson::parse(R"([{"still":1}])"));
  // 10 MiB stored, about 36 MiB as the answer's text: the cap counts the text.
  EXPECT_EQ(host.select(counting + "SELECT randomblob(1048576) AS b FROM n", {10}).error, too_large);
  EXPECT_EQ(host.rows("SELECT 1 AS still"), ojson::parse(R"([{"still":1}])"));
}

TEST(SqlPlugin, UnopenableFileFailsTheLoad) {
  SqlHost host(std::vector<Migration>{});
  std::filesystem::create_directories(host.file().parent_path());
  { std::ofstream(host.file()) << std::string(4096, 'x'); }
  EXPECT_EQ(host.load().error, "file is not a database");
  EXPECT_EQ(host.execute("SELECT 1").error, "database sqlite:mirabou.db not loaded");
  std::filesystem::remove(host.file());
  EXPECT_TRUE(host.load().value);
}

// Turns `file` into a copy taken before migration 27, as a file put back from an older backup.
void put_back_before_migration_27(const std::filesystem::path& file) {
  Db db(file);
  db.exec("DELETE FROM _schema_migrations WHERE version = 27;"
          " ALTER TABLE activites DROP COLUMN saison_debut; ALTER TABLE activites DROP COLUMN saison_fin;"
          " ALTER TABLE activites DROP COLUMN fete_id;");
}

TEST(SqlPlugin, EveryLoadBringsTheFileUpToDate) {
  SqlHost host;
  {
    Db db(host.file());
    run_migrations(db.get(), first_migrations(14));
    db.exec("INSERT INTO activites (id, titre, theme_principal, age_min_mois, age_max_mois, duree_min_min,"
            " duree_max_min, lieu, date_creation) VALUES ('A', 't', 'Inconnu', 0, 36, 5, 10, 'interieur', 'd')");
  }
  const std::string failure = "while executing migration 15: CHECK constraint failed: ";
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Outcome o = host.load();
    EXPECT_EQ(o.error.value_or("").substr(0, failure.size()), failure) << "attempt " << attempt;
    EXPECT_EQ(host.execute("SELECT 1").error, "database sqlite:mirabou.db not loaded");
  }
  {
    Db db(host.file());
    db.exec("UPDATE activites SET theme_principal = 'Nature'");
  }
  ASSERT_TRUE(host.load().value);
  EXPECT_EQ(host.rows("SELECT count(*) AS n FROM _schema_migrations"), ojson::parse(R"([{"n":32}])"));
  EXPECT_EQ(host.rows("SELECT theme_principal FROM activites"), ojson::parse(R"([{"theme_principal":"nature"}])"));

  // A file put back from an older copy is migrated again at the next load.
  ASSERT_TRUE(host.call("close", json::object()).value);
  put_back_before_migration_27(host.file());
  ASSERT_TRUE(host.load().value);
  EXPECT_EQ(host.rows("SELECT saison_debut FROM activites"), ojson::parse(R"([{"saison_debut":null}])"));
}

// The number of migrations recorded in `file`, read without creating it; -1 while it cannot be read.
int recorded_migrations(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM _schema_migrations", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close_v2(db);
  return n;
}

TEST(SqlPlugin, OpenedAtStartTheDatabaseIsMigratedBeforeThePageAsksAndIsTheFirstLoads) {
  TempDir dir;
  SqlHost host(dir.path(), {}, SqlOpening::at_start);
  // Before any load the page has no database, opened ahead or not.
  EXPECT_EQ(host.execute("SELECT 1").error, "database sqlite:mirabou.db not loaded");
  const int all = static_cast<int>(migration_list().size());
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (recorded_migrations(host.file()) != all && g_get_monotonic_time() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(recorded_migrations(host.file()), all) << "no load asked for yet";

  EXPECT_EQ(host.load().value, ojson(kDatabaseAddress));
  EXPECT_EQ(host.rows("PRAGMA journal_mode"), ojson::parse(R"([{"journal_mode":"wal"}])"));
  EXPECT_EQ(host.rows("PRAGMA foreign_keys"), ojson::parse(R"([{"foreign_keys":1}])"));
  EXPECT_EQ(host.rows("PRAGMA synchronous"), ojson::parse(R"([{"synchronous":2}])")) << "the page's writes wait for the disk";
  EXPECT_EQ(host.execute("SELECT 1").value, ojson::parse("[0,0]")) << "no last row id left by the bookkeeping";
  // The authorizer guards the connection opened ahead as any other.
  EXPECT_TRUE(host.execute("ATTACH DATABASE ':memory:' AS other").error);
  // Later loads check the file again: one put back from an older copy is migrated again.
  ASSERT_TRUE(host.call("close", json::object()).value);
  put_back_before_migration_27(host.file());
  ASSERT_TRUE(host.load().value);
  EXPECT_EQ(host.rows("SELECT count(*) AS n FROM _schema_migrations"), ojson::array({ojson{{"n", all}}}));
}

TEST(SqlPlugin, AFailedOpeningAtStartReachesThePagesLoadAsWithoutIt) {
  TempDir dir;
  {
    Db db(dir.path() / "mirabou.db");
    run_migrations(db.get(), first_migrations(14));
    db.exec("INSERT INTO activites (id, titre, theme_principal, age_min_mois, age_max_mois, duree_min_min,"
            " duree_max_min, lieu, date_creation) VALUES ('A', 't', 'Inconnu', 0, 36, 5, 10, 'interieur', 'd')");
  }
  SqlHost host(dir.path(), {}, SqlOpening::at_start);
  const std::string failure = "while executing migration 15: CHECK constraint failed: ";
  const Outcome o = host.load();
  EXPECT_EQ(o.error.value_or("").substr(0, failure.size()), failure);
  EXPECT_EQ(host.execute("SELECT 1").error, "database sqlite:mirabou.db not loaded");
  {
    Db db(host.file());
    db.exec("UPDATE activites SET theme_principal = 'Nature'");
  }
  ASSERT_TRUE(host.load().value);
  EXPECT_EQ(host.rows("SELECT theme_principal FROM activites"), ojson::parse(R"([{"theme_principal":"nature"}])"));
}

TEST(SqlPlugin, AFileFromANewerBuildIsLeftUntouchedByTheOpeningAtStart) {
  TempDir dir;
  const auto file = dir.path() / "mirabou.db";
  const std::string later = std::to_string(migration_list().back().version + 1);
  {
    Db db(file);
    db.exec("PRAGMA journal_mode = DELETE");
    run_migrations(db.get(), migration_list());
    db.exec("INSERT INTO _schema_migrations (version, description, success, checksum, execution_time)"
            " VALUES (" + later + ", 'later', TRUE, x'00', 1)");
  }
  std::ifstream in(file, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  SqlHost host(dir.path(), {}, SqlOpening::at_start);
  EXPECT_EQ(host.load().error, "migration " + later + " was previously applied but is missing in the resolved migrations");
  std::ifstream after(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), before);
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

}  // namespace
}  // namespace mb::test
