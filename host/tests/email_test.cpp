// The e-mail commands against the local SMTP server of tests/fakes: real TCP, real TLS with a
// test authority, and each received message parsed back by another mail library.
#include <glib.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "email/email_commands.hpp"
#include "email/mailbox.hpp"
#include "email/mime.hpp"
#include "email/smtp_client.hpp"
#include "framework/commands/invoke.hpp"
#include "smtp_fake.hpp"

namespace mb {
namespace {

using email::PasswordReader;
using testing::FakeSmtp;

// The reader below throws this text and the tests expect it again behind "no_password: ", which
// shows that the commands pass the reader's failure on unchanged.
const std::string kNoPassword = "aucun mot de passe email enregistré";
// Holds the kind as well as the detail, unlike kNoPassword, so it is compared with outcome() as it
// stands.
const std::string kInvalidAttachment = "smtp_request: pièce jointe invalide (un PDF est attendu).";

SecretText secret(const std::string& s) {
  SecretText t(s.size());
  std::copy(s.begin(), s.end(), t.data());
  return t;
}

// The text is captured by value, so the reader can outlive the caller's string, and each read
// builds a new secret.
PasswordReader password(const std::string& pw) {
  return [pw] { return secret(pw); };
}

// Fails as a keyring without an entry does. The optional counter shows whether and how often a
// command asked for the password; it must outlive the reader.
PasswordReader no_password(int* reads = nullptr) {
  return [reads]() -> SecretText {
    if (reads) ++*reads;
    throw CommandError(FailureKind::no_password, kNoPassword);
  };
}

// A failure as "<kind>: <detail>", so that one text shows both.
std::string kind_and_detail(const Failure& f) { return std::string(kind_name(f.kind)) + ": " + f.detail; }

// The command's answer, or its failure.
template <class F>
std::string outcome(F&& f) {
  try {
    // An answer becomes its JSON text, so a successful test reads "true" and a refused NOOP
    // "false", while an exception reads "<kind>: <detail>". One string comparison covers both ways
    // out.
    return f().dump();
  } catch (const std::exception& e) {
    return kind_and_detail(failure_of(e));
  }
}

json server_fields(const std::string& host, int port, const std::string& security, const std::string& user = "me") {
  return {{"smtpHost", host}, {"smtpPort", port}, {"security", security}, {"username", user}};
}

class EmailTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite; the single tests then create FakeSmtp objects with their own
  // scenarios.
  static void SetUpTestSuite() { testing::start_fake_smtp_if_needed(); }
  void SetUp() override {
    // The process id and the test's name keep runs side by side out of each other's folders.
    dir = std::filesystem::temp_directory_path() /
          ("mb-email-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    // Allows the folder and what lies below it, and nothing else. Tests that read a file elsewhere
    // rely on that to be refused.
    readable.allow({*normalize_path(dir.string()), Reach::Below});
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string write_file(const std::string& name, const std::string& bytes) {
    const auto p = dir / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  std::filesystem::path dir;
  PathScope readable;  // as the file commands' scope, which holds the test folder
};

using namespace std::string_literals;
// The s suffix keeps the whole length: there is a NUL byte in the middle, and a plain C string
// would end there. The bytes above 0x7F and the NUL would show up any handling of the file as
// text.
const std::string kPdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n\x00\x01\xFF\n%%EOF\n"s;

// ---------------------------------------------------------------------------------------------
// smtp_test

TEST_F(EmailTest, ConnectionTestScenarios) {
  // `mechanism` is optional because a login is not always there to inspect: when it is set, the
  // test also compares the name and password the server received.
  struct Case {
    const char* what;
    json scenario;
    std::string security;
    bool use_ssl_port;
    std::string expected;  // the answer, or the error text
    std::optional<std::string> mechanism = std::nullopt;
    std::string host = "localhost";
    std::string user = "me";
  };
  // The reply code picks the kind: 535 is smtp_auth, 534 smtp_app_password, and the temporary 454
  // smtp_refused. A refused NOOP is no error but the answer "false". The server's order of
  // mechanisms is ignored: offered LOGIN and PLAIN, the client takes PLAIN. Mechanisms announced
  // only before STARTTLS are forgotten, so that case ends like a server with no AUTH at all.
  const std::vector<Case> cases = {
      {"implicit TLS", {}, "ssl", true, "true", "PLAIN"},
      {"STARTTLS", {}, "starttls", false, "true", "PLAIN"},
      {"only \"ssl\" exactly means implicit TLS", {}, "SSL", false, "true"},
      {"any other text means STARTTLS", {}, "tls", false, "true"},
      {"certificate checked for an IP address", {}, "ssl", true, "true", std::nullopt, "127.0.0.1"},
      {"our order of mechanisms wins", {{"auth", {"LOGIN", "PLAIN"}}}, "ssl", true, "true", "PLAIN"},
      {"LOGIN when PLAIN is not offered", {{"auth", {"LOGIN"}}}, "starttls", false, "true", "LOGIN"},
      {"empty login still authenticates", {{"auth", {"LOGIN"}}}, "ssl", true, "true", "LOGIN", "localhost", ""},
      {"wrong password", {{"password", "other"}}, "ssl", true,
       "smtp_auth: permanent error (535): 5.7.8 Username and Password not accepted. 5.7.8 BadCredentials"},
      {"app password required", {{"auth_reply", "534 5.7.9 Application-specific password required"}}, "ssl", true,
       "smtp_app_password: permanent error (534): 5.7.9 Application-specific password required"},
      {"temporary refusal", {{"auth_reply", "454 4.7.0 Try later"}}, "ssl", true,
       "smtp_refused: transient error (454): 4.7.0 Try later"},
      {"no AUTH offered", {{"auth", json::array()}}, "ssl", true,
       "smtp_auth: internal client error: No compatible authentication mechanism was found"},
      {"AUTH heard only before STARTTLS does not count",
       {{"auth", json::array()}, {"auth_before_tls", {"PLAIN", "LOGIN"}}}, "starttls", false,
       "smtp_auth: internal client error: No compatible authentication mechanism was found"},
      {"no STARTTLS offered", {{"starttls", false}}, "starttls", false,
       "smtp_no_starttls: internal client error: STARTTLS is not supported on this server"},
      {"NOOP refused", {{"noop_reply", "502 5.5.1 not here"}}, "ssl", true, "false"},
      {"endless challenges", {{"endless_challenges", true}}, "ssl", true,
       "smtp_protocol: response error: Unexpected number of challenges"},
      {"silent server", {{"silent", true}}, "starttls", false, "timeout: network error: timed out waiting for the server"},
      {"certificate for another name", {{"cert", "wrong_name"}}, "ssl", true,
       "tls_certificate: Connection error: invalid peer certificate: not valid for this server name"},
      {"certificate from an unknown authority", {{"cert", "untrusted"}}, "starttls", false,
       "tls_certificate: Connection error: invalid peer certificate: unknown issuer"},
      {"host that cannot be a TLS server name", {}, "ssl", true, "smtp_unreachable: Connection error: domain isn't a valid DNS name",
       std::nullopt, "bad host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server for each case means that sessions().at(0) below is this case's own connection.
    FakeSmtp server(c.scenario);
    const int port = c.use_ssl_port ? server.ssl_port : server.starttls_port;
    const json payload = server_fields(c.host, port, c.security, c.user);
    EXPECT_EQ(outcome([&] { return email::smtp_test(payload, password("s3cret pass")); }), c.expected);
    if (c.mechanism) {
      const json auth = server.sessions().at(0).at("auth");
      EXPECT_EQ(auth.at("mechanism"), *c.mechanism);
      EXPECT_EQ(auth.at("username"), c.user);
      EXPECT_EQ(auth.at("password"), "s3cret pass");
    }
  }
}

// A server that quotes the exchange in its refusal: the detail keeps its words, not the secrets.
TEST_F(EmailTest, RefusedLoginKeepsTheSecretsOutOfTheDetail) {
  // The PLAIN message is an empty identity, a NUL, the user, a NUL and the password: 1 + 2 + 1 +
  // 11 = 15 bytes. The length is given because the string begins with a NUL.
  const std::string plain_b64 = email::base64_encode(std::string("\0me\0s3cret pass", 15));
  // The server may echo the secret as it travelled, in the PLAIN or the LOGIN encoding, or in
  // clear; the three forms are tried in turn.
  for (const auto& [mechanism, echoed] : std::vector<std::pair<std::string, std::string>>{
           {"PLAIN", plain_b64}, {"LOGIN", email::base64_encode("s3cret pass")}, {"PLAIN", "s3cret pass"}}) {
    SCOPED_TRACE(mechanism + " " + echoed);
    FakeSmtp server({{"auth", {mechanism}}, {"auth_reply", "535 5.7.8 rejected " + echoed + " (bad)"}});
    const std::string error = outcome([&] {
      return email::smtp_test(server_fields("localhost", server.ssl_port, "ssl"), password("s3cret pass"));
    });
    // Only the echoed secret is replaced, by one "…". The code and the words on both sides of it
    // stay, so the user still learns the reason.
    EXPECT_EQ(error, "smtp_auth: permanent error (535): 5.7.8 rejected … (bad)");
  }
}

TEST_F(EmailTest, ConnectionTestDialogue) {
  FakeSmtp server;
  ASSERT_EQ(outcome([&] { return email::smtp_test(server_fields("localhost", server.starttls_port, "starttls"), password("pw")); }),
            "true");
  const json s = server.sessions().at(0);
  EXPECT_TRUE(s.at("starttls"));
  // The client introduces itself twice, before and after the switch to TLS, because what the
  // server said in clear no longer counts afterwards.
  EXPECT_EQ(s.at("ehlo"), json({email::client_name(), email::client_name()}));
  // The order is the point: AUTH follows the second EHLO, so the password goes out after
  // encryption has begun, and NOOP tests the session once it is logged in.
  EXPECT_EQ(s.at("commands"), json({"EHLO", "STARTTLS", "EHLO", "AUTH", "NOOP", "QUIT"}));
}

TEST_F(EmailTest, ConnectionTestFailsBeforeConnecting) {
  FakeSmtp server;
  int reads = 0;
  EXPECT_EQ(outcome([&] { return email::smtp_test(server_fields("localhost", server.ssl_port, "ssl"), no_password(&reads)); }),
            "no_password: " + kNoPassword);
  // One read and no session together show that the password is fetched before any connection is
  // opened, and that a failed read is not tried again.
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(server.sessions().empty());
  // Port 0 is used as given, and nothing listens there.
  const std::string port0 = outcome([&] { return email::smtp_test(server_fields("127.0.0.1", 0, "ssl"), password("pw")); });
  // rfind with position 0 tests for a prefix. The rest of the text comes from the system and is
  // not compared.
  EXPECT_EQ(port0.rfind("smtp_unreachable: Connection error: ", 0), 0u) << port0;
}

// Through the real dispatch: the record may be an array of its values in field order.
TEST_F(EmailTest, CommandsAcceptRecordsAsArrays) {
  CommandRegistry commands;
  commands.add(email::commands(password("pw"), std::make_shared<FileScopes>()));
  FakeSmtp server;
  Invoker invoker(commands);
  auto run = [&](const std::string& name, json args) {
    // Shared with the callbacks, so that an answer after the deadline still has a place to go. It
    // is empty until the reply comes.
    auto answer = std::make_shared<std::optional<std::string>>();
    Call call;
    call.name = name;
    call.args = std::move(args);
    // The second callback takes a Failure and not just its text, which is how the kind gets into
    // the compared string.
    call.reply = ReplyOnce([answer](json v) { *answer = v.dump(); },
                        [answer](Failure f) { *answer = kind_and_detail(f); });
    invoker.dispatch(std::move(call));
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!*answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    return answer->value_or("(no answer)");
  };
  // Four values in field order: host, port, security and user name.
  EXPECT_EQ(run("smtp_test", {{"payload", {"localhost", server.ssl_port, "ssl", "me"}}}), "true");
  EXPECT_EQ(run("smtp_test", {{"payload", {"localhost", server.ssl_port, "ssl"}}}),
            "invalid: invalid args `payload` for command `smtp_test`: invalid length 3, expected struct TestSmtpArgs with 4 "
            "elements");
  // Eleven values, the seventh being the empty list of recipients. The refusal about recipients
  // shows that the positions were matched to the right fields, and it comes before port 1 or the
  // file x.pdf is touched.
  EXPECT_EQ(run("send_report_email", {{"payload", {"localhost", 1, "ssl", "me", "a@b.fr", "", json::array(), "s", "b",
                                                   "x.pdf", "x.pdf"}}}),
            "smtp_request: aucun destinataire");
  EXPECT_EQ(run("send_report_email", {{"payload", {"localhost", 1, "ssl"}}}),
            "invalid: invalid args `payload` for command `send_report_email`: invalid length 3, expected struct "
            "SendEmailArgs with 11 elements");
}

// ---------------------------------------------------------------------------------------------
// send_report_email

json report(const json& server, const std::vector<std::string>& to, const std::string& path) {
  // Adds the seven message fields to the four of the server, which makes a complete payload. The
  // path is not checked here, so tests can pass a bad one.
  json p = server;
  p.update({{"fromEmail", "nounou@exemple.fr"}, {"fromName", "Nadia Nounou"}, {"to", to},
            {"subject", "Compte-rendu"}, {"body", "Bonjour"}, {"attachmentPath", path},
            {"attachmentName", "cr.pdf"}});
  return p;
}

TEST_F(EmailTest, ReportRefusalsInTheirOrder) {
  FakeSmtp server;
  const json smtp = server_fields("localhost", server.ssl_port, "ssl");
  const std::string pdf = write_file("cr.pdf", kPdf);
  // The mixed-case ending must pass the check of the name, so that the failure comes from opening
  // the file.
  const std::string missing = (dir / "absent.PdF").string();
  std::vector<std::string> eleven;
  // One more than the 10 recipients allowed.
  for (int i = 0; i < 11; ++i) eleven.push_back("p" + std::to_string(i) + "@exemple.fr");
  std::filesystem::create_directories(dir / "folder.pdf");
  // The file lies beside the test folder and its path begins with the folder's path. A scope that
  // compared plain text prefixes, without regard to path separators, would take it for a file
  // inside.
  const std::string outside_name = dir.filename().string() + "-outside.pdf";
  const std::string outside = (dir.parent_path() / outside_name).string();
  std::ofstream(outside, std::ios::binary) << kPdf;
  // TearDown removes only the test folder, so this guard deletes the outside file, also when the
  // test ends early.
  struct RemoveOutside {
    std::string p;
    ~RemoveOutside() { std::filesystem::remove(p); }
  } remove_outside{outside};
  // Opening a pipe for reading blocks until someone writes to it, and nobody does here. Reading it
  // like an ordinary file would hang the test.
  mkfifo((dir / "pipe.pdf").c_str(), 0600);

  struct Case {
    const char* what;
    json payload;
    bool has_password;
    std::string expected;
  };
  // Works on a copy: update() replaces the given keys and leaves the others, so `ok` stays valid
  // for the next case.
  auto with = [&](json p, const json& changes) {
    p.update(changes);
    return p;
  };
  const json ok = report(smtp, {"parent@exemple.fr"}, pdf);
  // Cases with several faults fix the order of the checks. An empty list with "x.txt" and no
  // password still reports the recipients, and so do eleven recipients. With valid recipients, a
  // wrong file ending is reported before the missing password. The blanks include the no-break
  // space U+00A0 and the ideographic space U+3000. An entry with two addresses is one invalid
  // recipient and is not split.
  const std::vector<Case> cases = {
      {"no recipient", with(ok, {{"to", json::array()}, {"attachmentPath", "x.txt"}}), false, "smtp_request: aucun destinataire"},
      {"only blanks", with(ok, {{"to", {"", " \t", "\u00a0\u3000"}}}), false, "smtp_request: aucun destinataire"},
      {"11 recipients", with(ok, {{"to", eleven}, {"attachmentPath", "x.txt"}}), false,
       "smtp_request: trop de destinataires (11) : maximum 10."},
      {"not a .pdf path", with(ok, {{"attachmentPath", pdf + " "}}), false, kInvalidAttachment},
      {"no full stop", with(ok, {{"attachmentPath", "rapportpdf"}}), false, kInvalidAttachment},
      {"no password", ok, false, "no_password: " + kNoPassword},
      {"missing file, any letter case", with(ok, {{"attachmentPath", missing}}), true,
       "smtp_request: lecture du PDF impossible : No such file or directory"},
      {"not a PDF inside", with(ok, {{"attachmentPath", write_file("fake.pdf", "hello")}}), true, kInvalidAttachment},
      {"empty file", with(ok, {{"attachmentPath", write_file("empty.pdf", "")}}), true, kInvalidAttachment},
      {"a folder", with(ok, {{"attachmentPath", (dir / "folder.pdf").string()}}), true, kInvalidAttachment},
      // A real PDF outside the file scope, also reached through "..", is not read.
      {"outside the file scope", with(ok, {{"attachmentPath", outside}}), true,
       "smtp_request: lecture du PDF impossible : forbidden path"},
      {"out through ..", with(ok, {{"attachmentPath", (dir / ".." / outside_name).string()}}), true,
       "smtp_request: lecture du PDF impossible : forbidden path"},
      {"a named pipe", with(ok, {{"attachmentPath", (dir / "pipe.pdf").string()}}), true, kInvalidAttachment},
      {"sender name with a comma", with(ok, {{"fromName", "Dupont, Nadia"}}), true,
       "smtp_invalid_sender: adresse expéditeur invalide : Invalid input"},
      {"sender name with a line break", with(ok, {{"fromName", "Nadia\r\nBcc: x@y.fr"}}), true,
       "smtp_invalid_sender: adresse expéditeur invalide : Invalid input"},
      {"empty sender address", with(ok, {{"fromEmail", ""}}), true, "smtp_invalid_sender: adresse expéditeur invalide : Invalid input"},
      // With no valid recipient left nothing is sent, and the answer tells why for each entry.
      {"two addresses in one entry", with(ok, {{"to", {" a@x.fr, b@y.fr ", "a@-x.fr"}}}), true,
       R"({"recipients":[{"address":"a@x.fr, b@y.fr","detail":"Invalid input","status":"invalid"},)"
       R"({"address":"a@-x.fr","detail":"Invalid email domain","status":"invalid"}]})"},
      {"bad user", with(ok, {{"to", {".a@x.fr"}}}), true,
       R"({"recipients":[{"address":".a@x.fr","detail":"Invalid email user","status":"invalid"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome([&] { return email::send_report_email(c.payload, c.has_password ? password("pw") : no_password(), readable); }),
              c.expected);
  }
  // Holds for the whole table, including the cases whose recipients were all invalid and which
  // gave an answer, not an error.
  EXPECT_TRUE(server.sessions().empty()) << "a refused request must not reach the server";
}

TEST_F(EmailTest, ReportSubmissionFailures) {
  const std::string pdf = write_file("cr.pdf", kPdf);
  struct Case {
    json scenario;
    std::string expected;
  };
  // Three points of failure: the message refused at its end, the login refused, and no way to
  // switch to TLS. The first has a kind of its own, so it is not mistaken for a login problem.
  const std::vector<Case> cases = {
      {{{"data_reply", "552 5.3.4 Message size exceeds fixed limit"}},
       "smtp_message_refused: permanent error (552): 5.3.4 Message size exceeds fixed limit"},
      {{{"password", "other"}},
       "smtp_auth: permanent error (535): 5.7.8 Username and Password not accepted. 5.7.8 BadCredentials"},
      {{{"starttls", false}}, "smtp_no_starttls: internal client error: STARTTLS is not supported on this server"},
  };
  for (const auto& c : cases) {
    FakeSmtp server(c.scenario);
    const json p = report(server_fields("localhost", server.starttls_port, "starttls"), {"parent@exemple.fr"}, pdf);
    EXPECT_EQ(outcome([&] { return email::send_report_email(p, password("pw"), readable); }), c.expected);
  }
}

// A recipient the server refuses, or whose address is not a mailbox, is told in the answer and
// keeps no one else from getting the report; when the server refuses every one, nothing is sent.
TEST_F(EmailTest, ReportTellsEachRecipientsOutcome) {
  const std::string pdf = write_file("cr.pdf", kPdf);
  // 550 is permanent and 452 temporary. Both recipients get the status "refused", and only the
  // detail tells the two apart.
  FakeSmtp server(json{{"refuse_rcpt", json{{"inconnu@exemple.fr", "550 5.1.1 <inconnu@exemple.fr>: Recipient address rejected"},
                                              {"plein@exemple.fr", "452 4.2.2 Mailbox full"}}}});
  const json smtp = server_fields("localhost", server.ssl_port, "ssl");
  const json answer = email::send_report_email(
      report(smtp, {"maman@exemple.fr", "inconnu@exemple.fr", "a@-x.fr", "papa@exemple.fr", "plein@exemple.fr"}, pdf),
      password("pw"), readable);
  // The answer keeps the order of the request, with the invalid address in third place although it
  // was never offered to the server.
  EXPECT_EQ(answer, json::parse(R"({"recipients": [
    {"address": "maman@exemple.fr", "status": "sent"},
    {"address": "inconnu@exemple.fr", "status": "refused",
     "detail": "permanent error (550): 5.1.1 <inconnu@exemple.fr>: Recipient address rejected"},
    {"address": "a@-x.fr", "status": "invalid", "detail": "Invalid email domain"},
    {"address": "papa@exemple.fr", "status": "sent"},
    {"address": "plein@exemple.fr", "status": "refused", "detail": "transient error (452): 4.2.2 Mailbox full"}]})"));
  const json s = server.sessions().at(0);
  // The envelope holds the two accepted addresses. The header checked below has four: five entries
  // less the invalid one, with the two refused by the server still named.
  EXPECT_EQ(s.at("rcpt_to"), json({"maman@exemple.fr", "papa@exemple.fr"}));
  ASSERT_EQ(s.at("messages").size(), 1u);
  // The message's own header names only the valid addresses.
  EXPECT_EQ(s.at("messages").at(0).at("parsed").at("to").size(), 4u);

  // Here the only valid address is refused, so together with the invalid one nobody is left to
  // receive the report.
  FakeSmtp refusing(json{{"refuse_rcpt", json{{"inconnu@exemple.fr", "550 5.1.1 unknown user"}}}});
  EXPECT_EQ(email::send_report_email(report(server_fields("localhost", refusing.ssl_port, "ssl"),
                                            {"inconnu@exemple.fr", "a@-x.fr"}, pdf),
                                     password("pw"), readable),
            json::parse(R"({"recipients": [
    {"address": "inconnu@exemple.fr", "status": "refused", "detail": "permanent error (550): 5.1.1 unknown user"},
    {"address": "a@-x.fr", "status": "invalid", "detail": "Invalid email domain"}]})"));
  const json r = refusing.sessions().at(0);
  EXPECT_EQ(r.at("messages"), json::array());
  // Without an accepted recipient the client must not start DATA at all; an empty list of messages
  // alone would not show that.
  EXPECT_EQ(std::count(r.at("commands").begin(), r.at("commands").end(), "DATA"), 0);
}

// The result may hold bytes that are not UTF-8, as kPdf does. json compares such strings byte by
// byte but throws when asked to dump them.
json decode_b64(const json& v) { return email::base64_decode(v.get<std::string>()); }

TEST_F(EmailTest, ReportMessageAsRecipientsReadIt) {
  // The ending in capitals is accepted like ".pdf".
  const std::string pdf = write_file("Compte-Rendu.PDF", kPdf);
  struct Case {
    const char* what;
    std::string from_name;
    std::string subject;
    std::string body;
    std::string attachment_name;
  };
  // Lines that begin with a dot have a meaning of their own in SMTP, 1200 letters without a break
  // exceed its line length, and lone \r and \n are not line ends there. The injection case puts
  // line breaks and header text into the subject and the file name, and adds something that looks
  // like an already encoded word.
  const std::vector<Case> cases = {
      {"French texts", "Nadia Nounou-Brûlé", "Compte-rendu de Léa — 12 mars", "Bonjour,\n.point en tête\r\n..deux\rfin",
       "compte-rendu-Léa.pdf"},
      {"long ASCII texts", "", "Report of the day for Lea and her brother, with a long tail of words past the fold",
       std::string(1200, 'x') + "\n. \n", "report \"day\" \\ 1.pdf"},
      {"injection attempts", "O'Brien & Co", "Hi\r\nBcc: evil@x.org =?utf-8?b?SGk=?=", "\x01\x02\x03 binary\n",
       "a\r\nContent-Type: text/html.pdf"},
      {"empty texts", "\"Dupont, Jeanne\"", "", "", ""},
      {"edge spaces", "Anne", "  two  spaces ", "Plain ASCII\n.\n..\n", "plain.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSmtp server;
    json p = report(server_fields("localhost", server.ssl_port, "ssl"), {}, pdf);
    p.update({{"fromName", c.from_name}, {"subject", c.subject}, {"body", c.body}, {"attachmentName", c.attachment_name}});
    p["to"] = {" Élodie Martin <elodie@exemple.fr>", "papa@exemple.fr", "a1@x.fr", "a2@x.fr", "ÉLODIE MARTIN <Elodie@Exemple.fr>",
               "a3@x.fr", "a4@x.fr", "\tPAPA@Exemple.fr ", "a5@x.fr", "a6@x.fr", "a7@x.fr", "a8@x.fr"};
    // 12 entries, 2 repeats up to letter case and blanks: 10 recipients.
    const json answer = email::send_report_email(p, password("pw"), readable);
    ASSERT_EQ(answer.at("recipients").size(), 10u);
    for (const auto& r : answer.at("recipients")) EXPECT_EQ(r.at("status"), "sent") << r.dump();
    // The first spelling is the one kept, without its leading blank. The later entry in capitals
    // counts as a repeat although É is not an ASCII letter.
    EXPECT_EQ(answer.at("recipients").at(0).at("address"), "Élodie Martin <elodie@exemple.fr>");

    const json s = server.sessions().at(0);
    EXPECT_EQ(s.at("mail_from"), "nounou@exemple.fr");
    // The envelope has bare addresses: the display name of the first recipient appears only in the
    // header.
    EXPECT_EQ(s.at("rcpt_to"), json({"elodie@exemple.fr", "papa@exemple.fr", "a1@x.fr", "a2@x.fr", "a3@x.fr", "a4@x.fr",
                                     "a5@x.fr", "a6@x.fr", "a7@x.fr", "a8@x.fr"}));
    const json m = s.at("messages").at(0).at("parsed");
    EXPECT_EQ(m.at("defects"), json::array());
    // The complete list of headers is compared, so a "Bcc" smuggled in through the subject would
    // stand out as an extra name.
    EXPECT_EQ(m.at("header_names"), json({"From", "To", "Subject", "Date", "Message-ID", "MIME-Version", "Content-Type"}));
    // Thirty-two letters or digits, then the domain of the sender's address, here exemple.fr.
    EXPECT_TRUE(std::regex_match(m.at("message_id").get<std::string>(), std::regex("<[A-Za-z0-9]{32}@exemple\\.fr>")));
    // The quotes around a name are syntax that permits the comma; the recipient's mail program
    // sees the name without them.
    const std::string expected_name = c.from_name == "\"Dupont, Jeanne\"" ? "Dupont, Jeanne" : c.from_name;
    EXPECT_EQ(m.at("from"), json({{{"name", expected_name}, {"address", "nounou@exemple.fr"}}}));
    EXPECT_EQ(m.at("to").size(), 10u);
    EXPECT_EQ(m.at("to").at(0), json({{"name", "Élodie Martin"}, {"address", "elodie@exemple.fr"}}));
    EXPECT_EQ(m.at("to").at(1), json({{"name", ""}, {"address", "papa@exemple.fr"}}));
    // The subject must come back exactly, line break included. The part that looks like an encoded
    // word must stay literal text and not be decoded to something else.
    EXPECT_EQ(m.at("subject"), c.subject);
    EXPECT_EQ(m.at("mime_version"), "1.0");
    EXPECT_EQ(m.at("content_type"), "multipart/mixed");
    const std::string boundary = m.at("boundary");
    // Forty characters, all letters or digits, so the boundary needs no quoting in the
    // Content-Type header.
    EXPECT_EQ(boundary.size(), 40u);
    EXPECT_TRUE(std::all_of(boundary.begin(), boundary.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }));

    const json& parts = m.at("parts");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].at("content_type"), "text/plain");
    EXPECT_EQ(parts[0].at("charset"), "utf-8");
    std::string crlf_body;
    for (std::size_t i = 0; i < c.body.size(); ++i) {
      // For a \r\n pair the \r is skipped and the \n writes the line end, so the pair counts once,
      // while a lone \r or \n becomes a full CRLF. "a\r\nb\rc" gives "a", CRLF, "b", CRLF, "c".
      if (c.body[i] == '\r' && i + 1 < c.body.size() && c.body[i + 1] == '\n') continue;
      crlf_body += (c.body[i] == '\r' || c.body[i] == '\n') ? std::string("\r\n") : std::string(1, c.body[i]);
    }
    EXPECT_EQ(decode_b64(parts[0].at("content_b64")), crlf_body);
    EXPECT_EQ(parts[1].at("content_type"), "application/pdf");
    EXPECT_EQ(parts[1].at("disposition"), "attachment");
    // The name with a line break and a false Content-Type comes back whole, as data of this one
    // parameter, and so has not become a header.
    EXPECT_EQ(parts[1].at("filename"), c.attachment_name);
    EXPECT_EQ(parts[1].at("transfer_encoding"), "base64");
    EXPECT_EQ(decode_b64(parts[1].at("content_b64")), kPdf);
  }
}

// ---------------------------------------------------------------------------------------------
// Building blocks with rules of their own

TEST_F(EmailTest, AsciiOnlyAttachmentArrivesByteIdentical) {
  // A PDF written only in ASCII with CRLF line ends: servers rewrite the line ends of a 7bit part.
  const std::string ascii_pdf = "%PDF-1.4\r\n1 0 obj\r\n<< /Type /Catalog >>\r\nendobj\r\n.\r\n%%EOF\r\n";
  const std::string pdf = write_file("ascii.pdf", ascii_pdf);
  FakeSmtp server;
  ASSERT_EQ(outcome([&] { return email::send_report_email(report(server_fields("localhost", server.ssl_port, "ssl"), {"parent@exemple.fr"}, pdf), password("pw"), readable); }),
            R"({"recipients":[{"address":"parent@exemple.fr","status":"sent"}]})");
  // The attachment is the second part, after the text.
  const json part = server.sessions().at(0).at("messages").at(0).at("parsed").at("parts").at(1);
  EXPECT_EQ(part.at("transfer_encoding"), "base64");
  // The content has a line with a single dot, which is also how SMTP marks the end of a message.
  // Equality shows that nothing was cut off there.
  EXPECT_EQ(decode_b64(part.at("content_b64")), ascii_pdf);
}

std::vector<std::string> message_lines(const std::string& message) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < message.size();) {
    // Without a further CRLF, find returns npos and min() brings that down to the end of the text.
    // "a\r\nbc" gives "a" and "bc"; a CRLF at the very end adds no empty line.
    const std::size_t end = std::min(message.find("\r\n", start), message.size());
    lines.push_back(message.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool is_whole_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 110 means two bytes, 1110 three and 11110
    // four. Zero stands for a byte that cannot begin a character. "é" is C3 A9: C3 >> 5 is 6, so
    // two bytes. Cut between them, the first half fails for lack of a second byte, and the second
    // half because A9 gives 0.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::string percent_decoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A percent sign without two characters after it is copied as it is. "%C3%A9" becomes the two
    // bytes of "é".
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // Together with the loop's own step this passes the three characters of the escape.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST(EmailMessage, EncodedHeadersStayWithinLinesAndWholeCharacters) {
  email::MessageParts parts;
  parts.from = {"Zoë", "z@exemple.fr"};
  parts.to = {{"", "p@exemple.fr"}};
  parts.attachment = {"", "application/pdf", "%PDF-"};
  // The texts put characters of several bytes at different distances from the start, so that a
  // fold placed by counting bytes alone would sooner or later cut one in half.
  const std::vector<std::string> subjects = {"Compte-rendu de Léa — 12 mars, une journée très remplie à la crèche",
                                             std::string(30, 'e') + "é" + std::string(40, 'x'), "ééééééééééééééééééééééééééééééééééééééééé"};
  // In the second name, characters of two, three and four bytes follow each other after 58
  // letters, from byte 58 to byte 66.
  const std::vector<std::string> names = {"compte-rendu-jour-Éloïse-Anaïs-Gaëlle-Zoé-Noémie-Hélène-Jérôme-2026-03-12.pdf",
                                          std::string(58, 'a') + "é€😀" + std::string(20, 'b') + "ü.pdf"};
  for (const auto& subject : subjects) {
    for (const auto& name : names) {
      SCOPED_TRACE(subject + " / " + name);
      parts.subject = subject;
      parts.attachment.filename = name;
      const std::string m = email::build_message(parts, 0, email::random_boundary(), "<id@exemple.fr>");
      // Headers and base64 alike: no line over 78 characters (the text part is empty here).
      for (const auto& line : message_lines(m)) EXPECT_LE(line.size(), 78u) << line;
      std::string whole;
      // Matches the numbered pieces of a long file name, filename*0*=, filename*1*= and so on, and
      // captures the number and the percent-encoded text.
      const std::regex piece("filename\\*(\\d+)\\*=([^;\\r\\n]*)");
      const std::string body_head = m.substr(m.find("Content-Disposition"));
      for (std::sregex_iterator it(body_head.begin(), body_head.end(), piece), end; it != end; ++it) {
        std::string value = (*it)[2];
        // Only piece 0 carries the character set in front, and it has to go before decoding.
        if ((*it)[1] == "0") value = value.substr(std::string("utf-8''").size());
        const std::string decoded = percent_decoded(value);
        // Each piece is decoded by itself, so a character split over two pieces fails here even
        // though the joined name would still be right.
        EXPECT_TRUE(is_whole_utf8(decoded)) << value;
        whole += decoded;
      }
      // Also guards the pattern: if it matched nothing, `whole` would be empty and differ from the
      // name.
      EXPECT_EQ(whole, name);
    }
  }
}

TEST(EmailRecipients, TrimmedAndDeduplicatedByFullLowerCase) {
  // The em space and the no-break space are trimmed, and entries left empty are dropped. Lower
  // case follows the Greek rule for a sigma at the end of a word: ΟΔΟΣ becomes οδος and makes the
  // second spelling a repeat, while οδοσ, written with the other sigma, stays a recipient of its
  // own. The first spelling is returned, not the lower-case form.
  EXPECT_EQ(email::normalize_recipients({"\u2003Anne@X.fr\u00a0", "anne@x.fr", "", "\u3000", "ΟΔΟΣ@x.gr", "οδος@x.gr",
                                         "οδοσ@x.gr", "Bob <b@x.fr>", "bob <B@X.FR>"}),
            (std::vector<std::string>{"Anne@X.fr", "ΟΔΟΣ@x.gr", "οδοσ@x.gr", "Bob <b@x.fr>"}));
}

TEST(EmailMailbox, AcceptedAndRefusedForms) {
  // `name_or_error` is the display name for an accepted text and the error text for a refused one;
  // an empty `address` marks the refused rows.
  struct Case {
    std::string text;
    std::string name_or_error;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"anne@exemple.fr", "", "anne@exemple.fr"},
      {"  Anne   Marie  <anne@exemple.fr> ", "Anne Marie", "anne@exemple.fr"},
      {"Zoë D'Arc-Ely & fils Jr. <z@exemple.fr>", "Zoë D'Arc-Ely & fils Jr.", "z@exemple.fr"},
      {"\"Dupont, Jean (papa)\" <j@exemple.fr>", "Dupont, Jean (papa)", "j@exemple.fr"},
      {" <j@exemple.fr>", "", "j@exemple.fr"},
      {"jérôme@exemple.fr", "", "jérôme@exemple.fr"},
      {"j@[127.0.0.1]", "", "j@[127.0.0.1]"},
      {"Dupont, Jean <j@exemple.fr>", "Invalid input", ""},
      {"Jean; <j@exemple.fr>", "Invalid input", ""},
      {"Jean @ home <j@exemple.fr>", "Invalid input", ""},
      {"Jean (papa) <j@exemple.fr>", "Invalid input", ""},
      {"\"Jean\r\nBcc: x@y.fr\" <j@exemple.fr>", "Invalid input", ""},
      {"<>", "Invalid input", ""},
      {"exemple.fr", "Invalid input", ""},
      {"a..b@exemple.fr", "Invalid input", ""},
      {"a@exemple..fr", "Invalid input", ""},
      {"a@x.fr, b@y.fr", "Invalid input", ""},
      {"Jean <j@exemple.fr", "Invalid input", ""},
      {"a@b@exemple.fr", "Invalid input", ""},
      {"a.@exemple.fr", "Invalid email user", ""},
      {"@exemple.fr", "Invalid email user", ""},
      {"a@-exemple.fr", "Invalid email domain", ""},
      {"a@exemple-.fr", "Invalid email domain", ""},
      {"a@", "Invalid email domain", ""},
      {"a@ex_ample.fr", "Invalid email domain", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      const email::Mailbox m = email::parse_mailbox(c.text);
      EXPECT_EQ(m.name, c.name_or_error);
      EXPECT_EQ(m.address, c.address);
    } catch (const email::AddressError& e) {
      EXPECT_EQ(e.what(), c.name_or_error);
      // Catches a row that should have been accepted but was refused. The opposite mistake fails
      // above, where the parsed name is compared with the error text.
      EXPECT_TRUE(c.address.empty());
    }
  }
}

}  // namespace
}  // namespace mb
