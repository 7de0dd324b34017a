/*
 * Runs the connection test and builds the registry rows of both commands. Each row pairs a payload
 * reader with a closure that hands the decoded payload, and a means of fetching the password, to
 * the command body. The password is read anew on each call and joins the server fields in one
 * SmtpTransport. Password and SMTP errors leave as CommandErrors with a kind.
 */
#include "email/email_commands.hpp"

#include "email/build_hooks.hpp"
#include "email/smtp_client.hpp"
#include "email/smtp_error.hpp"
#include "keyring/keyring_commands.hpp"

namespace mb::email {

SmtpTransport transport_from(const json& payload, SecretText password) {
  // at() throws on a missing key, so the payload should already have passed one of the readers
  // below.
  return build_smtp_transport(payload.at("smtpHost").get<std::string>(), payload.at("smtpPort").get<std::uint16_t>(),
                              payload.at("security").get<std::string>(), payload.at("username").get<std::string>(),
                              std::move(password));
}

CommandError failure(FailureKind kind, const std::string& detail) { return CommandError(kind, detail); }

SecretText read_password_or_fail(const PasswordReader& read_password) {
  try {
    // Only a CommandError becomes no_password, with its text kept; other exceptions pass through
    // unchanged.
    return read_password();
  } catch (const CommandError& e) {
    throw failure(FailureKind::no_password, e.what());
  }
}

json smtp_test(const json& payload, const PasswordReader& read_password) {
  SmtpTransport transport = transport_from(payload, read_password_or_fail(read_password));
  transport.time_limit = dialogue_time_limit();
  try {
    SmtpSession session = SmtpSession::open(transport);
    const bool connected = session.noop();
    // Inside the try, so an SmtpError from the goodbye fails the test even after noop has
    // answered.
    session.quit();
    return connected;
  } catch (const SmtpError& e) {
    throw failure(failure_kind(e.kind()), e.what());
  }
}

}  // namespace mb::email

namespace mb::email {

namespace {

std::vector<args::Field> server_fields() {
  return {{"smtpHost", args::text()}, {"smtpPort", args::u16()}, {"security", args::text()}, {"username", args::text()}};
}

}  // namespace

args::Reader test_smtp_args() { return args::record("TestSmtpArgs", server_fields(), true); }

args::Reader send_email_args() {
  std::vector<args::Field> fields = server_fields();
  for (const char* f : {"fromEmail", "fromName"}) fields.push_back({f, args::text()});
  // "to" must stay seventh, or a payload sent as an array would fill the wrong fields.
  fields.push_back({"to", args::list(args::text())});
  for (const char* f : {"subject", "body", "attachmentPath", "attachmentName"}) fields.push_back({f, args::text()});
  return args::record("SendEmailArgs", std::move(fields), true);
}

std::vector<CommandRow> commands(PasswordReader read_password, std::shared_ptr<const FileScopes> scopes) {
  // The closures own copies of the reader and the shared pointer, so the rows outlive this call;
  // scopes must not be null, since sending dereferences it.
  return {
      {"smtp_test", {{"payload", test_smtp_args()}}, RunMode::NetworkTask, std::nullopt,
       returning([read_password](const json& args) { return smtp_test(args.at("payload"), read_password); })},
      {"send_report_email", {{"payload", send_email_args()}}, RunMode::NetworkTask, std::nullopt,
       returning([read_password, scopes](const json& args) {
         return send_report_email(args.at("payload"), read_password, scopes->fs);
       })},
  };
}

std::vector<CommandRow> commands(const Keyring& keyring, std::shared_ptr<const FileScopes> scopes) {
  return commands([keyring] { return read_smtp_password(keyring); }, std::move(scopes));
}

}  // namespace mb::email
