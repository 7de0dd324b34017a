#include "email/email_commands.hpp"

#include "commands/command_table.hpp"
#include "email/build_hooks.hpp"
#include "email/smtp_client.hpp"
#include "email/smtp_error.hpp"
#include "keyring/keyring_commands.hpp"

namespace mb::email {

SmtpTransport transport_from(const json& payload, SecretText password) {
  return build_smtp_transport(payload.at("smtpHost").get<std::string>(), payload.at("smtpPort").get<std::uint16_t>(),
                              payload.at("security").get<std::string>(), payload.at("username").get<std::string>(),
                              std::move(password));
}

json smtp_test(const json& payload, const PasswordReader& read_password) {
  SmtpTransport transport = transport_from(payload, read_password());
  transport.time_limit = dialogue_time_limit();
  try {
    SmtpSession session = SmtpSession::open(transport);
    const bool connected = session.noop();
    session.quit();
    return connected;
  } catch (const SmtpError& e) {
    throw CommandError(e.what());
  }
}

}  // namespace mb::email

namespace mb {

void register_email_commands(email::PasswordReader read_password, std::shared_ptr<const FileScopes> scopes) {
  register_command("smtp_test", [read_password](const json& args) {
    return email::smtp_test(args.at("payload"), read_password);
  });
  register_command("send_report_email", [read_password, scopes](const json& args) {
    return email::send_report_email(args.at("payload"), read_password, scopes->fs);
  });
}

void register_email_commands(std::shared_ptr<const FileScopes> scopes) {
  register_email_commands([] { return read_smtp_password(); }, std::move(scopes));
}

}  // namespace mb
