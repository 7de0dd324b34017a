/*
 * Follows a command call from the page's message to its answer: the message is parsed into a Call,
 * the Invoker finds its row in the registry and decodes the arguments, and the body answers
 * through a ReplyOnce. The Dispatch tests share one registry, which their fixture empties and
 * fills with the program's own rows, the bodies replaced by an echo. Answers of task commands come
 * through the GLib main loop, so the helpers turn that loop, with a deadline, until the reply is
 * in. Other tests throw inside worker threads, drop replies unanswered and feed in malformed
 * messages, to check that the caller still hears something and the threads go on.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "ai/ai_commands.hpp"
#include "email/email_commands.hpp"
#include "framework/commands/invoke.hpp"
#include "framework/platform/task_pool.hpp"
#include "host_services.hpp"
#include "keyring/keyring_commands.hpp"
#include "plugins/sql_connection.hpp"
#include "oauth/oauth_commands.hpp"

namespace mb {
namespace {

// One of the two is set once the call is answered: value by resolve, error by reject. Both stay
// empty when the deadline passes first.
struct Outcome {
  std::optional<json> value;
  std::optional<std::string> error;
};

// The registry the tests dispatch through; each test fills it.
CommandRegistry& registry() {
  // One object for the whole run. Tests reset it by assigning a fresh CommandRegistry through the
  // reference, so its address stays the same.
  static CommandRegistry r;
  return r;
}

// Turns the main loop until `done`, or for a minute: that bound only ends a test that will not pass.
template <class Done>
void turn_main_loop_until(Done done) {
  // The monotonic clock counts microseconds and does not jump with the wall clock: 60 *
  // G_USEC_PER_SEC is 60,000,000.
  const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
}

// Dispatches one call and turns the main loop until it is answered.
Outcome dispatch(const std::string& name, json args, std::optional<std::string> bytes = std::nullopt) {
  Invoker invoker(registry());
  // The result and the flag are shared with the reply's callbacks, so an answer that arrives after
  // the deadline still writes to live memory although this function has returned.
  auto out = std::make_shared<Outcome>();
  auto answered = std::make_shared<bool>(false);
  Call call;
  call.name = name;
  call.args = std::move(args);
  call.bytes = std::move(bytes);
  // The value is stored before the flag is raised, so a raised flag means that the outcome is
  // complete.
  call.reply = ReplyOnce([out, answered](json v) { out->value = std::move(v), *answered = true; },
                      [out, answered](std::string e) { out->error = std::move(e), *answered = true; });
  invoker.dispatch(std::move(call));
  const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!*answered && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  // This check does not stop the test: the caller gets an empty Outcome, and its own comparison
  // then fails with a fallback text.
  EXPECT_TRUE(*answered) << name << " was never answered";
  return *out;
}

// The program's own rows as registered at start-up.
std::vector<CommandRow> program_rows() {
  std::vector<CommandRow> rows;
  // Default services are enough here, because register_echoing_rows replaces each body before the
  // row is added and only the names and argument declarations matter.
  for (auto&& group : {keyring::commands(), email::commands(Keyring{}, std::make_shared<FileScopes>()),
                       ai::commands(ai::default_ai_service()), weather::commands(weather::default_weather_services()),
                       oauth::commands(oauth::default_cloud_settings())})
    rows.insert(rows.end(), group.begin(), group.end());
  return rows;
}

// Each body echoes its decoded arguments, so the tests see exactly what decoding let through.
void register_echoing_rows(const std::string& except = "") {
  for (auto& row : program_rows()) {
    // Leaves one name free for a test that brings its own body. Adding that row on top of the
    // echoing one would throw, since the registry refuses duplicates.
    if (row.name == except) continue;
    row.body = returning([](const json& args) { return args; });
    registry().add(std::move(row));
  }
}

// SetUp must begin with an empty registry, because registering the same names a second time
// throws. A test may empty it again and add only the rows it needs.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    registry() = CommandRegistry();
    register_echoing_rows();
  }
  void TearDown() override { registry() = CommandRegistry(); }
};

// The port is a json value, not an int, so that the table can also pass 70000, -1 or the text
// "587".
json smtp(json port = 587) {
  return {{"smtpHost", "smtp.example.org"}, {"smtpPort", port}, {"security", "starttls"}, {"username", "me"}};
}

// Adds seven fields to the four of smtp(), which makes the complete payload of send_report_email.
// Tests then break one field at a time.
json email() {
  json e = smtp();
  e.update({{"fromEmail", "me@example.org"}, {"fromName", "Me"}, {"to", {"a@example.org"}}, {"subject", "s"},
            {"body", "b"}, {"attachmentPath", "/tmp/x.pdf"}, {"attachmentName", "x.pdf"}});
  return e;
}

TEST_F(Dispatch, ArgumentTable) {
  struct Case {
    const char* name;
    json args;
    const char* error;  // nullptr: accepted
  };
  // Kept in a named string because the table stores only a pointer to its characters; it must
  // outlive `cases`.
  const std::string missing_value =
      "invalid args `value` for command `keyring_set_smtp_password`: command keyring_set_smtp_password missing "
      "required key value";
  json email_without_subject = email();
  email_without_subject.erase("subject");
  json email_bad_to = email();
  // An array whose first element is right and whose second is not. The expected error quotes the
  // 3, so the elements are checked one by one.
  email_bad_to["to"] = {"a@example.org", 3};
  // Three outcomes meet here. Undeclared keys are dropped without an error. A value of the right
  // type but out of range is an "invalid value", as 70000 and -1 are for a u16 port, while the
  // text "587" is an "invalid type" and is not converted. A child's age may be null, yet -3 is
  // refused for a u32. Errors name the top-level argument, even when the fault lies in a nested
  // record such as an activity without `consigne`.
  const Case cases[] = {
      {"keyring_has_ai_key", json::object(), nullptr},
      {"keyring_has_ai_key", {{"ignored", 1}}, nullptr},
      {"keyring_set_smtp_password", json::object(), missing_value.c_str()},
      {"keyring_set_ai_key", {{"value", 5}},
       "invalid args `value` for command `keyring_set_ai_key`: invalid type: integer `5`, expected a string"},
      {"keyring_set_ai_key", {{"value", "  k  "}}, nullptr},
      {"smtp_test", {{"payload", smtp()}}, nullptr},
      {"smtp_test", {{"payload", smtp(70000)}},
       "invalid args `payload` for command `smtp_test`: invalid value: integer `70000`, expected u16"},
      {"smtp_test", {{"payload", smtp(-1)}},
       "invalid args `payload` for command `smtp_test`: invalid value: integer `-1`, expected u16"},
      {"smtp_test", {{"payload", smtp("587")}},
       "invalid args `payload` for command `smtp_test`: invalid type: string, expected u16"},
      {"smtp_test", {{"payload", "x"}},
       "invalid args `payload` for command `smtp_test`: invalid type: string, expected struct TestSmtpArgs"},
      {"send_report_email", {{"payload", email()}}, nullptr},
      {"send_report_email", {{"payload", email_without_subject}},
       "invalid args `payload` for command `send_report_email`: missing field `subject`"},
      {"send_report_email", {{"payload", email_bad_to}},
       "invalid args `payload` for command `send_report_email`: invalid type: integer `3`, expected a string"},
      {"ai_test_key", {{"token", "t"}}, nullptr},
      {"ai_analyze_material", {{"nom", "balle"}, {"lang", "fr"}}, 
       "invalid args `token` for command `ai_analyze_material`: command ai_analyze_material missing required key token"},
      {"ai_analyze_material_from_photo", {{"photoBase64", "AA=="}, {"mimeType", "image/png"}, {"lang", "fr"}, {"token", "t"}},
       nullptr},
      {"ai_personalize_day",
       {{"activites", {{{"id", "ACT001"}, {"titre", "t"}, {"consigne", "c"}}}},
        {"enfants", {{{"prenom", "Léa"}, {"age_mois", nullptr}}, {{"prenom", "Tom"}, {"age_mois", 30}}}},
        {"lang", "fr"},
        {"token", "t"}},
       nullptr},
      {"ai_personalize_day",
       {{"activites", json::array()}, {"enfants", {{{"prenom", "Tom"}, {"age_mois", -3}}}}, {"lang", "fr"}, {"token", "t"}},
       "invalid args `enfants` for command `ai_personalize_day`: invalid value: integer `-3`, expected u32"},
      {"ai_personalize_day",
       {{"activites", {{{"id", "A"}, {"titre", "t"}}}}, {"enfants", json::array()}, {"lang", "fr"}, {"token", "t"}},
       "invalid args `activites` for command `ai_personalize_day`: missing field `consigne`"},
      {"oauth_loopback_listen", {{"expectedState", "s"}, {"timeoutSecs", 120}}, nullptr},
      {"oauth_loopback_listen", {{"expectedState", "s"}, {"timeoutSecs", 1.5}},
       "invalid args `timeoutSecs` for command `oauth_loopback_listen`: invalid type: floating point `1.5`, expected u64"},
  };
  for (const auto& c : cases) {
    Outcome o = dispatch(c.name, c.args);
    if (c.error) {
      // The fallback "<answered>" makes a call that was wrongly accepted show up as a readable
      // mismatch.
      EXPECT_EQ(o.error.value_or("<answered>"), c.error) << c.name << " " << c.args.dump();
    } else {
      EXPECT_FALSE(o.error) << c.name << ": " << o.error.value_or("");
    }
  }
}

TEST_F(Dispatch, DecodedArgumentsHoldOnlyDeclaredKeys) {
  Outcome o = dispatch("keyring_set_ai_key", {{"value", "k"}, {"extra", true}});
  // Full equality matters: `extra` must be gone from what the body received, not merely tolerated.
  EXPECT_EQ(o.value, (json{{"value", "k"}}));
}

TEST_F(Dispatch, NamesAreExactAndCaseSensitive) {
  for (const char* name : {"Keyring_has_ai_key", "keyring_has_ai_key ", "keyring_has", "nope", ""}) {
    Outcome o = dispatch(name, json::object());
    // For the empty name the expected text has two spaces in a row, "Command  not found", because
    // the name is inserted as it came.
    EXPECT_EQ(o.error.value_or(""), std::string("Command ") + name + " not found");
  }
}

TEST_F(Dispatch, CommandWithoutBodyIsUnknown) {
  // With the registry empty, even a name the program normally has is unknown: nothing outside the
  // registry vouches for a command.
  registry() = CommandRegistry();
  EXPECT_EQ(dispatch("smtp_test", {{"payload", smtp()}}).error.value_or(""), "Command smtp_test not found");
}

TEST_F(Dispatch, BytesPayloadIsRefused) {
  // A call with raw bytes has no keys to decode, so the refusal names the key that the command
  // wanted, `value`.
  Outcome o = dispatch("keyring_set_ai_key", json::object(), std::string("\x01\x02", 2));
  EXPECT_EQ(o.error.value_or(""),
            "command keyring_set_ai_key expected a value for key value but the IPC call used a bytes payload");
}

TEST_F(Dispatch, CredentialCommandsAnswerBeforeReturning) {
  Invoker invoker(registry());
  bool answered = false;
  Call call;
  call.name = "keyring_has_ai_key";
  call.reply = {[&](json) { answered = true; }, [&](std::string) { answered = true; }};
  invoker.dispatch(std::move(call));
  // No turn of the main loop comes before this check, so the row must run on the main thread and
  // answer inside dispatch. Making it a task would fail here.
  EXPECT_TRUE(answered);
}

TEST_F(Dispatch, TasksRunSideBySideAndEachGetsItsOwnAnswer) {
  registry() = CommandRegistry();
  register_echoing_rows("ai_analyze_material");
  for (auto& row : ai::commands(ai::default_ai_service()))
    if (row.name == "ai_analyze_material") {
      row.body = returning([](const json& args) {
        // Holds each task for 50 ms, so that the second call goes out while the first is normally
        // still at work.
        g_usleep(50000);
        return json{{"nom", args.at("nom")}};
      });
      registry().add(std::move(row));
    }
  Invoker invoker(registry());
  std::vector<std::string> answers;
  for (const char* nom : {"balle", "cube"}) {
    Call call;
    call.name = "ai_analyze_material";
    call.args = {{"nom", nom}, {"lang", "fr"}, {"token", "t"}};
    call.reply = {[&](json v) { answers.push_back(v.at("nom")); }, [&](std::string e) { answers.push_back(e); }};
    invoker.dispatch(std::move(call));
  }
  // Checked before the loop turns for the first time: even a task that had already finished could
  // not have delivered its answer yet.
  EXPECT_TRUE(answers.empty()) << "task commands answer from the main loop, never inline";
  const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (answers.size() < 2 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  // The tasks may finish in either order, so the answers are sorted before they are compared. A
  // mix-up of replies would show as a name that is there twice.
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<std::string>{"balle", "cube"}));
}

TEST_F(Dispatch, PluginCallsNeedAGrant) {
  // A plugin name without a grant is answered with the ACL text, not with the "not found" of an
  // ordinary unknown name.
  EXPECT_EQ(dispatch("plugin:fs|rename", json::object()).error.value_or(""),
            "Command plugin:fs|rename not allowed by ACL");
  EXPECT_EQ(dispatch("plugin:fs|stat", json::object()).error.value_or(""), "Command plugin:fs|stat not allowed by ACL");
}

// A row of the test registry with the given body.
void add_row(const std::string& name, RunMode mode, CommandBody body) {
  registry().add({name, {}, mode, std::nullopt, std::move(body)});
}

TEST_F(Dispatch, EveryCallIsAnsweredEvenWhenItsBodyIsNot) {
  // Takes the reply and returns without using it. The answer then comes from the ReplyOnce itself,
  // which rejects with "internal error: no answer" when it is destroyed while still pending.
  const CommandBody silent = [](const json&, ReplyOnce&) {};
  add_row("forgets_now", RunMode::MainThread, silent);
  add_row("forgets_in_task", RunMode::Task, silent);
  // Handed on, then dropped on another thread: the answer still reaches the main loop.
  add_row("drops_elsewhere", RunMode::MainThread, [](const json&, ReplyOnce& reply) {
    // The thread's closure owns the reply and drops it unused. via_main_loop carries the resulting
    // rejection back to the loop, and join() makes sure that the drop has happened before the body
    // returns.
    std::thread([r = via_main_loop(std::move(reply))] {}).join();
  });
  for (const char* name : {"forgets_now", "forgets_in_task", "drops_elsewhere"})
    EXPECT_EQ(dispatch(name, json::object()).error.value_or("<answered>"), "internal error: no answer") << name;
}

TEST_F(Dispatch, AnUnexpectedExceptionBecomesAnErrorAnswerAndTheHostGoesOn) {
  for (const RunMode mode : {RunMode::MainThread, RunMode::Task}) {
    // Both rounds add the same two names, so the registry must be emptied between them or the
    // second round would throw on a duplicate.
    registry() = CommandRegistry();
    add_row("throws", mode, returning([](const json&) -> ojson { throw std::runtime_error("disk on fire"); }));
    add_row("after", mode, returning([](const json&) -> ojson { return "still here"; }));
    // A body made with returning() has its exception caught, and the text of what() becomes the
    // error answer.
    EXPECT_EQ(dispatch("throws", json::object()).error.value_or("<answered>"), "disk on fire");
    EXPECT_EQ(dispatch("after", json::object()).value.value_or(nullptr), "still here");
  }
}

TEST(ThreadBoundaries, AWorkerOutlivesAnyExceptionOfItsTasks) {
  // With a single worker, a thread that ended on the first throw would leave nobody to run the
  // later tasks, and `ran` would stay false.
  TaskPool pool(1);
  std::optional<std::string> error;
  // The task owns the reply but never uses it. When the throw ends the task and its closure is
  // destroyed, the dropped reply answers, which is why the expected text is the one for a missing
  // answer and not "not a command error".
  pool.spawn([reply = via_main_loop(ReplyOnce([](ojson) {}, [&](std::string e) { error = std::move(e); }))]() {
    throw std::runtime_error("not a command error");
  });
  pool.spawn([] { throw 42; });  // not even an exception class
  bool ran = false;
  pool.spawn([&] { ran = true; });
  turn_main_loop_until([&] { return error && ran; });
  EXPECT_EQ(error.value_or("<unanswered>"), "internal error: no answer");
  EXPECT_TRUE(ran) << "the worker stopped after a throwing task";
}

TEST(ThreadBoundaries, TheSqlThreadOutlivesAnyExceptionOfItsWork) {
  // A writable array is needed because mkdtemp replaces the XXXXXX in place.
  char tmpl[] = "/tmp/mb-sqlthread-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  std::optional<std::string> error;
  bool ran = false;
  {
    g_main_context_acquire(nullptr);  // answers queue to this loop, as under the window
    // The connection lives in the inner block so that it is closed before the folder with its
    // database is removed.
    SqlConnection connection(dir / "t.db");
    connection.submit([reply = via_main_loop(ReplyOnce([](ojson) {}, [&](std::string e) { error = std::move(e); }))](
                          SqlConnection&) { throw std::runtime_error("not a command error"); });
    connection.submit([&](SqlConnection&) { ran = true; });
    turn_main_loop_until([&] { return error && ran; });
    g_main_context_release(nullptr);
  }
  EXPECT_EQ(error.value_or("<unanswered>"), "internal error: no answer");
  EXPECT_TRUE(ran) << "the connection stopped serving after a throwing work item";
  std::filesystem::remove_all(dir);
}

TEST(Registry, ADuplicateOrABodilessNameFailsAtStartUp) {
  CommandRegistry commands;
  const auto body = returning([](const json&) { return nullptr; });
  commands.add({"ping", {}, RunMode::MainThread, std::nullopt, body});
  // The name alone decides: the same name with another run mode is still a duplicate.
  EXPECT_THROW(commands.add({"ping", {}, RunMode::Task, std::nullopt, body}), std::logic_error);
  EXPECT_THROW(commands.add({"pong", {}, RunMode::MainThread, std::nullopt, nullptr}), std::logic_error);
  // The refused additions leave no trace: "ping" is listed once and "pong" not at all.
  EXPECT_EQ(commands.names(), std::vector<std::string>{"ping"});

  // The start-up's own registration, done twice, is refused the same way.
  CommandRegistry twice;
  // Empty services will do, since registering runs no command body.
  register_program_commands(twice, HostServices{});
  EXPECT_THROW(register_program_commands(twice, HostServices{}), std::logic_error);
}

TEST(Reply, AnswersOnceAndOnlyOnce) {
  std::vector<std::string> heard;
  auto make = [&] {
    return ReplyOnce([&](ojson v) { heard.push_back("ok " + v.dump()); }, [&](std::string e) { heard.push_back(e); });
  };
  {
    ReplyOnce reply = make();
    ReplyOnce moved = std::move(reply);
    // The move empties the source, so when `reply` is destroyed it has nothing left to reject.
    EXPECT_FALSE(reply.pending());
    std::move(moved).resolve(1);
    std::move(moved).reject({FailureKind::internal, "too late"});  // an answered reply is empty
  }
  { ReplyOnce dropped = make(); }
  // Two entries from three ReplyOnce objects: "ok 1" from resolve(1), and the rejection of the
  // dropped one. The late reject and the end of the moved-from and answered replies add nothing.
  EXPECT_EQ(heard, (std::vector<std::string>{"ok 1", "internal error: no answer"}));
}

}  // namespace
}  // namespace mb

namespace mb {
namespace {

TEST(CallMessage, ReadsArgumentsOrBytesAndRefusesMalformedMessages) {
  Call args = call_from_message(R"({"cmd":"smtp_test","args":{"payload":1}})");
  EXPECT_EQ(args.name, "smtp_test");
  EXPECT_EQ(args.args, (json{{"payload", 1}}));
  EXPECT_FALSE(args.bytes);

  Call bytes = call_from_message(R"({"cmd":"plugin:fs|write_file","bytes":"AAEC"})");
  // "AAEC" decodes to the bytes 0, 1 and 2. The explicit length 3 is needed because the first byte
  // is a NUL, at which a C string would already end.
  EXPECT_EQ(bytes.bytes.value_or(""), std::string("\x00\x01\x02", 3));

  // Arguments left out are read as an empty object, not as null, so decoding can look for keys as
  // usual.
  EXPECT_EQ(call_from_message(R"({"cmd":"x"})").args, json::object());
  // In turn: no text, a message that is not an object, no `cmd`, a `cmd` that is not a string, and
  // broken JSON.
  for (const char* bad : {"", "[]", R"({"args":{}})", R"({"cmd":3})", "{not json"})
    EXPECT_ANY_THROW(call_from_message(bad)) << bad;
}

// A message of `levels` nested arrays and objects in all (the message object itself is one).
std::string nested_message(int levels) {
  std::string inner;
  // Levels 1 and 2 are the message and its `args` object, so the loop adds the levels from 3 up.
  // For levels = 4 it writes {"a":[ and then the 0, and the loop below closes with ]}, which gives
  // {"values":{"a":[0]}} inside the message.
  for (int i = 2; i < levels; ++i) inner += i % 2 ? "[" : "{\"a\":";
  inner += "0";
  // Runs the same numbers backwards, so that each closing bracket matches the kind that was opened
  // for it.
  for (int i = levels - 1; i >= 2; --i) inner += i % 2 ? "]" : "}";
  return R"({"cmd":"plugin:sql|execute","args":)" + (levels >= 2 ? "{\"values\":" + inner + "}" : std::string("0")) + "}";
}

TEST(CallMessage, DeepNestingIsRefusedWhileParsing) {
  const std::string refused = "malformed call: nested deeper than 64 levels";
  struct Case {
    int levels;
    bool accepted;
  };
  // 64 is the last depth accepted and 65 the first refused. The text with 100,000 levels must end
  // in the same plain error: following it all the way down by recursion could exhaust the stack.
  for (const auto& c : std::vector<Case>{{3, true}, {64, true}, {65, false}, {100'000, false}}) {
    const std::string text = nested_message(c.levels);
    if (c.accepted) {
      EXPECT_NO_THROW(call_from_message(text)) << c.levels;
      continue;
    }
    try {
      call_from_message(text);
      ADD_FAILURE() << c.levels << " levels accepted";
    } catch (const CommandError& e) {
      EXPECT_EQ(std::string(e.what()), refused) << c.levels;
    }
  }
}

// A mismatch text names the type of what was given, never its content (a page may send megabytes).
TEST(ArgumentTexts, NameTheTypeNotTheContent) {
  struct Case {
    json value;
    std::string named;
  };
  // Numbers and booleans are short, so their value is quoted next to the type. Strings, sequences
  // and maps can be of any size and give the type word alone: 100,000 letters come out as
  // "string".
  for (const auto& c : std::vector<Case>{
           {std::string(100'000, 'x'), "string"},
           {json::array({std::string(1000, 'x')}), "sequence"},
           {json{{"k", std::string(1000, 'x')}}, "map"},
           {5, "integer `5`"},
           {-2.5, "floating point `-2.5`"},
           {true, "boolean `true`"},
           {nullptr, "null"},
       })
    EXPECT_EQ(describe(c.value), c.named);
}

}  // namespace
}  // namespace mb
