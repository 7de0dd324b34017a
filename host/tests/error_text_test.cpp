// Error texts that repeat what came from outside (a call's argument, a service's answer) repeat
// only its start: a 5 MB argument or a 3 MB error page never comes back whole.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "email/smtp_error.hpp"
#include "fake_ai_service.hpp"
#include "framework/commands/excerpt.hpp"
#include "framework/commands/invoke.hpp"
#include "host_services.hpp"
#include "sql_support.hpp"

namespace mb::test {
namespace {

using fakes::FakeAiService;
using fakes::ScriptedAnswer;

// Feeds millions of characters into the code that builds error texts and checks that the text
// coming back stays short. The first test pins down excerpt() by itself; the fixture tests then
// send commands through a filled registry and hand each outcome's error to expect_excerpt_only,
// and the last one reads a mail error directly. The long inputs are made of 'x' because
// longest_run counts that letter: filler of another letter would pass its check however much of it
// was quoted.
const std::string kBig(5'000'000, 'x');

// The longest run of 'x' in `text`: what an error quoted of kBig.
std::size_t longest_run(const std::string& text) {
  // The count restarts at any other character, so the result is the longest single piece: "xxaxxx"
  // gives 3, not 5.
  std::size_t best = 0, run = 0;
  for (const char c : text) {
    run = c == 'x' ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// ASSERT_TRUE leaves only this helper, so the caller's loop goes on with its next case, and the
// dereferences below are never reached without an error.
void expect_excerpt_only(const std::optional<std::string>& error, const std::string& what) {
  ASSERT_TRUE(error) << what << " answered";
  EXPECT_LE(longest_run(*error), kExcerptChars) << what << ": " << error->substr(0, 300);
  // Shows that the input was quoted and then cut: an error that never mentions it fails here.
  EXPECT_NE(error->find("…"), std::string::npos) << what << ": " << error->substr(0, 300);
  // Bounds the whole text in bytes. Five separate quotes of 200 letters would each pass the run
  // check above, yet together reach 1000 and fail here.
  EXPECT_LT(error->size(), 1000u) << what;
}

TEST(Excerpt, KeepsTwoHundredCharactersOfValidText) {
  struct Case {
    std::string text;
    std::string excerpt;
  };
  std::string accents;
  // Each "é" takes two bytes in UTF-8, so this is 400 bytes but 200 characters: a limit counted in
  // bytes would cut it.
  for (int i = 0; i < 200; ++i) accents += "é";
  // The limit is inclusive: 200 characters come back unchanged, without "…", while 201 lose the
  // last one and gain the mark. A four-byte emoji in 200th place is kept whole.
  const Case cases[] = {
      {"", ""},
      {"court", "court"},
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), std::string(200, 'a') + "…"},
      {accents, accents},
      {accents + "é", accents + "…"},
      {std::string(199, 'a') + "😀😀", std::string(199, 'a') + "😀…"},
      // Invalid bytes count as one character each and come back as U+FFFD.
      {std::string(199, 'a') + "\xff\xfe", std::string(199, 'a') + "\uFFFD…"},
      {std::string(1000, '\x80'), [] {
         std::string r;
         for (int i = 0; i < 200; ++i) r += "\uFFFD";
         return r + "…";
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(excerpt(c.text), c.excerpt) << c.text.substr(0, 20);
  EXPECT_EQ(excerpt(kBig), std::string(200, 'x') + "…");
}

// Every command of the program, registered as at start-up over temporary folders, with the AI
// commands pointed at the stand-in service.
class ErrorTexts : public ::testing::Test {
 protected:
  // One service serves the whole suite, hence the static pointer; SetUp resets it so that no test
  // depends on what an earlier one scripted.
  static void SetUpTestSuite() { service_ = new FakeAiService("jeton"); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override {
    // Null means GLib's default main context. This thread owns it until TearDown, and each acquire
    // needs its matching release.
    g_main_context_acquire(nullptr);
    service_->reset();
    HostServices services{AppDirs{dir_.path() / "roaming", dir_.path() / "local", dir_.path() / "cache", dir_.path() / "Desktop",
                                  dir_.path() / "Documents", dir_.path() / "Downloads", dir_.path()},
                          migration_list()};
    // Set before the two registration calls, which receive `services`; the object itself ends with
    // SetUp.
    services.ai = {service_->url(), service_->ca_pem()};
    register_plugins(registry_, services);
    register_program_commands(registry_, services);
  }
  void TearDown() override { g_main_context_release(nullptr); }

  Outcome dispatch(const std::string& name, json args) {
    return dispatch_calls(registry_, {{name, std::move(args)}}, 30).front();
  }

  // Members are destroyed in reverse order, so the registry goes before the folder its commands
  // work in.
  TempDir dir_;
  CommandRegistry registry_;
  static FakeAiService* service_;
};
FakeAiService* ErrorTexts::service_ = nullptr;

TEST_F(ErrorTexts, ACommandQuotesOnlyTheStartOfALongArgument) {
  const std::string db = "sqlite:mirabou.db";
  const std::string outside = "/" + kBig;
  // Linux limits a file name to 255 bytes, so this path cannot be opened or created even though
  // its parent is one of the program's folders.
  const std::string inside = (dir_.path() / "local" / kBig).string();
  // Must succeed before the table runs: the later sql cases name this database and should fail on
  // their long argument, not for want of a loaded database.
  ASSERT_TRUE(dispatch("plugin:sql|load", {{"db", db}}).value);
  struct Case {
    std::string command;
    json args;
  };
  // The first two cases put the length in the command name, the others in an argument: a path, a
  // folder name, a URL, a database name or SQL text.
  const Case cases[] = {
      {"unknown_" + kBig, json::object()},
      {"plugin:" + kBig, json::object()},
      {"plugin:fs|exists", {{"path", outside}}},
      {"plugin:fs|read_file", {{"path", outside}}},
      {"plugin:fs|read_text_file", {{"path", inside}}},
      {"plugin:fs|write_file", {{"path", inside}, {"data", ""}}},
      {"plugin:fs|mkdir", {{"path", outside}}},
      {"plugin:fs|read_dir", {{"path", outside}}},
      {"plugin:fs|remove", {{"path", outside}}},
      {"plugin:fs|copy_file", {{"fromPath", outside}, {"toPath", inside}}},
      {"plugin:path|resolve_directory", {{"directory", kBig}}},
      {"plugin:opener|open_url", {{"url", "ftp://" + kBig}}},
      {"plugin:opener|open_path", {{"path", outside}}},
      {"plugin:opener|reveal_item_in_dir", {{"paths", {outside}}}},
      {"plugin:sql|load", {{"db", kBig}}},
      {"plugin:sql|select", {{"db", db}, {"query", "SELECT " + kBig}}},
      {"plugin:sql|execute", {{"db", db}, {"query", "SELECT $" + kBig}, {"values", {1}}}},
      {"plugin:sql|execute", {{"db", db}, {"query", "SELECT '" + kBig}}},
      {"plugin:sql|snapshot", {{"db", db}, {"target", "tmp/" + kBig}}},
      {"plugin:sql|export_backup", {{"db", db}, {"path", outside}}},
      {"plugin:sql|restore_backup", {{"db", db}, {"path", outside}}},
  };
  for (const auto& c : cases) {
    // The label is cut as well, so that a failing case doesn't print megabytes.
    const std::string what = c.command.substr(0, 40) + " " + c.args.dump().substr(0, 60);
    expect_excerpt_only(dispatch(c.command, c.args).error, what);
  }
}

TEST_F(ErrorTexts, TheAiCommandsQuoteOnlyTheStartOfTheServicesError) {
  const std::string message(3'000'000, 'x');
  ScriptedAnswer api_error;
  api_error.status = 500;
  api_error.body = json{{"error", {{"message", message}}}}.dump();
  ScriptedAnswer page;
  page.status = 401;
  page.content_type = "text/html";
  page.body = "<html><body>" + message + "</body></html>";
  // The pieces join into {"themes":"xxx…","age_min_mois":1}, which is well-formed JSON whose
  // themes is one string of 3,000,000 letters. The error therefore has to come from the content of
  // the answer, not from a failed status as in the other cases.
  ScriptedAnswer unreadable = fakes::chat_answer(R"({"themes":")" + message + R"(","age_min_mois":1})");
  const json activity = json::array({{{"id", "A"}, {"titre", "t"}, {"consigne", "c"}}});
  struct Case {
    const char* command;
    json args;
    ScriptedAnswer answer;
  };
  const Case cases[] = {
      {"ai_analyze_material", {{"nom", "balle"}, {"lang", "fr"}, {"token", "jeton"}}, api_error},
      {"ai_analyze_material_from_photo",
       {{"photoBase64", "/9j/4AAQ"}, {"mimeType", "image/jpeg"}, {"lang", "fr"}, {"token", "jeton"}},
       api_error},
      {"ai_personalize_day",
       {{"activites", activity}, {"enfants", json::array()}, {"lang", "fr"}, {"token", "jeton"}},
       api_error},
      {"ai_analyze_material", {{"nom", "balle"}, {"lang", "fr"}, {"token", "jeton"}}, unreadable},
      {"ai_test_key", {{"token", "jeton"}}, page},
  };
  for (const auto& c : cases) {
    service_->reset();
    service_->script(c.answer);
    expect_excerpt_only(dispatch(c.command, c.args).error, c.command);
  }
}

TEST(MailErrorText, AServersReplyIsQuotedByItsStart) {
  // The text is copied into a string within this statement, because the temporary exception ends
  // with it and a kept pointer from what() would dangle.
  const std::string text = email::smtp_errors::refused(550, kBig).what();
  EXPECT_EQ(text, "permanent error (550): " + std::string(200, 'x') + "…");
}

}  // namespace
}  // namespace mb::test
