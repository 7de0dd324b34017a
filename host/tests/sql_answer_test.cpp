// The text of a select's answer, byte for byte: the page parses it, and a repository or a sync
// peer may compare what it reads, so number forms, key order, escapes and blobs must not drift.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "sql_support.hpp"

namespace mb::test {
namespace {

struct AnswerCase {
  const char* query;
  const char* answer;
};

TEST(SqlAnswer, TextIsByteForByteStable) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE v (k INTEGER PRIMARY KEY, i INTEGER, big BIGINT, r REAL, f FLOAT, n NUMERIC,"
                            " t TEXT, b BOOLEAN, dt DATETIME, bl BLOB, free)")
                   .error);
  ASSERT_FALSE(host.execute(
                       "INSERT INTO v VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
                       "INSERT INTO v VALUES (2, 9223372036854775807, -9223372036854775808, 0.1, 1e300, 1.5,"
                       "  'é😀\u2028', 0, '2024-01-02 03:04:05', x'', 5e-324);"
                       "INSERT INTO v VALUES (3, -1, 0, 2, -0.0, 'abc', char(0x22, 0x5c, 0x2f, 1, 8, 9, 10, 12, 13, 31, 127),"
                       "  2, x'00ff', x'00ff10', 'libre');"
                       "INSERT INTO v VALUES (4, 1.5, 123456789012345678, 1.5e-7, 100, 7, CAST(x'41ff42c3' AS TEXT),"
                       "  'oui', 'x', 'texte', x'01');")
                   .error);
  const AnswerCase cases[] = {
      {"SELECT * FROM v WHERE k = 1",
       R"([{"k":1,"i":null,"big":null,"r":null,"f":null,"n":null,"t":null,"b":null,"dt":null,"bl":null,"free":null}])"},
      {"SELECT * FROM v WHERE k = 2",
       "[{\"k\":2,\"i\":9223372036854775807,\"big\":-9223372036854775808,\"r\":0.1,\"f\":1e+300,\"n\":1.5,"
       "\"t\":\"é😀\u2028\",\"b\":false,\"dt\":\"2024-01-02 03:04:05\",\"bl\":[],\"free\":5e-324}]"},
      {"SELECT * FROM v WHERE k = 3",
       R"([{"k":3,"i":-1,"big":0,"r":2.0,"f":0.0,"n":"abc","t":"\"\\/\u0001\b\t\n\f\r\u001f)"
       "\x7f"
       R"(","b":true,"dt":[0,255],"bl":[0,255,16],"free":"libre"}])"},
      {"SELECT * FROM v WHERE k = 4",
       "[{\"k\":4,\"i\":1.5,\"big\":123456789012345678,\"r\":1.5e-07,\"f\":100.0,\"n\":7,"
       "\"t\":\"A\uFFFDB\uFFFD\",\"b\":\"oui\",\"dt\":\"x\",\"bl\":[116,101,120,116,101],\"free\":[1]}]"},
      // Computed columns, infinity, names that need escaping, a repeated name, several statements.
      {"SELECT 9e999 AS inf, -9e999 AS ninf, -0.0 AS nz, 1e21 AS e, 0.00001 AS s, 1 + 1 AS sum, 10 / 4.0 AS q,"
       " 'x' AS \"a\"\"b\", 2 AS \"é\"",
       R"([{"inf":null,"ninf":null,"nz":-0.0,"e":1e+21,"s":1e-05,"sum":2,"q":2.5,"a\"b":"x","é":2}])"},
      {"SELECT 1 AS z, 2 AS a, 3 AS z; SELECT k AS z FROM v WHERE k < 3 ORDER BY k",
       R"([{"z":3,"a":2},{"z":1},{"z":2}])"},
      {"SELECT * FROM v WHERE k = 0", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(host.answer_text(c.query), c.answer) << c.query;
}

// The page receives {"ok":<answer>} made in the buffer the rows were written into: crossing to the
// main loop and wrapping copies nothing, and a reply that takes values still gets the value.
TEST(SqlAnswer, ThePageTextIsTheAnswersOwnBuffer) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  const std::string query = "SELECT 1 AS n, 'é\"x' AS t, NULL AS z, x'00ff' AS b";
  const std::string rows = host.answer_text(query);
  std::optional<std::string> sent;
  Call call;
  call.name = "plugin:sql|select";
  call.args = {{"db", kDatabaseAddress}, {"query", query}, {"values", json::array()}};
  call.reply = text_reply([&](std::string text) { sent = std::move(text); });
  host.dispatch(std::move(call));
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!sent && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, ok_envelope(rows));

  AnswerText large;
  large.out().reserve(1 << 20);  // room for the closing brace, so that only a copy could move it
  large.out().append("[\"").append(900'000, 'x').append("\"]");
  const char* written_at = large.out().data();
  sent.reset();
  std::move(via_main_loop(text_reply([&](std::string text) { sent = std::move(text); })))
      .resolve_text(std::move(large));
  while (!sent) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(sent->data(), written_at);
  EXPECT_EQ(sent->size(), 900'000u + 4 + 7);

  std::optional<ojson> value;
  AnswerText small;
  small.out() += R"([{"a":1}])";
  ReplyOnce([&](ojson v) { value = std::move(v); }, [](std::string) {}).resolve_text(std::move(small));
  EXPECT_EQ(value, ojson::parse(R"([{"a":1}])"));
}

// The window's main loop also draws the window and answers every other call: a large answer is
// written on the connection's thread and crosses the loop as one finished text, so the loop never
// stops for longer than a small part of the time the answer takes.
TEST(SqlAnswer, ALargeAnswerIsWrittenOffTheMainLoop) {
  SqlHost host(std::vector<Migration>{});
  ASSERT_TRUE(host.load().value);
  ASSERT_FALSE(host.execute("CREATE TABLE big (id INTEGER PRIMARY KEY, titre TEXT, duree REAL, notes TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)"
                            " INSERT INTO big SELECT i, 'Activité numéro ' || i, i / 7.0,"
                            " 'Des notes un peu plus longues pour la ligne ' || i FROM n")
                   .error);

  bool answered = false, as_value = false;
  std::size_t bytes = 0;
  Call call;
  call.name = "plugin:sql|select";
  call.args = {{"db", kDatabaseAddress}, {"query", "SELECT * FROM big"}, {"values", json::array()}};
  // A reply like the window's, which must send text: a value would be written here, on the loop.
  call.reply = ReplyOnce([&](ojson v) { bytes = v.dump().size(), as_value = answered = true; },
                         [&](std::string e) { ADD_FAILURE() << e, answered = true; },
                         [&](AnswerText text) { bytes = std::move(text).page_text().size(), answered = true; });

  // The longest time the loop went without running a 2 ms timer while the answer was on its way.
  struct Probe {
    gint64 last = g_get_monotonic_time();
    gint64 longest = 0;
  } probe;
  const guint timer = g_timeout_add(
      2,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Probe*>(data);
        const gint64 now = g_get_monotonic_time();
        p->longest = std::max(p->longest, now - p->last);
        p->last = now;
        return G_SOURCE_CONTINUE;
      },
      &probe);
  const gint64 start = g_get_monotonic_time();
  host.dispatch(std::move(call));
  const gint64 deadline = start + 60 * G_USEC_PER_SEC;
  while (!answered && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  const gint64 total = g_get_monotonic_time() - start;
  g_source_remove(timer);

  ASSERT_TRUE(answered);
  EXPECT_FALSE(as_value) << "the answer reached the main loop as a value, to be written there";
  EXPECT_GT(bytes, 20u << 20);
  EXPECT_LT(probe.longest, total / 4) << "the loop stood still " << probe.longest / 1000 << " ms of "
                                      << total / 1000 << " ms";
}

}  // namespace
}  // namespace mb::test
