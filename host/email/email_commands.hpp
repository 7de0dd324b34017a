#pragma once
// The two e-mail commands: the connection test and the sending of a report with its PDF.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "email/smtp_client.hpp"
#include "framework/commands/command_registry.hpp"
#include "framework/commands/scope.hpp"
#include "keyring/keyring_commands.hpp"
#include "keyring/secret_buffer.hpp"

namespace mb::email {

// Where the commands get the SMTP password; throws CommandError with the text to answer.
using PasswordReader = std::function<SecretText()>;

// Every failure of the two commands has a kind the interface explains to the user in her
// language: the SMTP client's (failure_kind), no_password, smtp_invalid_sender, or smtp_request
// for a message that cannot be built as asked (no recipient, too many, the attachment); the
// detail is the French or server text shown on request.
CommandError failure(FailureKind kind, const std::string& detail);

// Bodies of the commands, taking the decoded `payload` record (an object).
json smtp_test(const json& payload, const PasswordReader& read_password);
// The attachment is read only when `readable` (the file commands' scope) allows its path.
json send_report_email(const json& payload, const PasswordReader& read_password, const PathScope& readable);

// The stored password, or the failure "no_password".
SecretText read_password_or_fail(const PasswordReader& read_password);

// The transport of a payload's server fields.
SmtpTransport transport_from(const json& payload, SecretText password);

// Trimmed, empty entries dropped, and only the first of entries equal up to letter case.
std::vector<std::string> normalize_recipients(const std::vector<std::string>& to);

inline constexpr std::size_t MAX_RECIPIENTS = 10;

}  // namespace mb::email

namespace mb::email {

// Readers of the two payload records: {smtpHost, smtpPort u16, security, username}, and the same
// followed by {fromEmail, fromName, to [string], subject, body, attachmentPath, attachmentName}.
// Each may come as an object or as an array of its values in field order.
args::Reader test_smtp_args();
args::Reader send_email_args();

// The rows of smtp_test and send_report_email (network tasks, no grant), reading the password from
// `keyring`'s entry or, for tests, from `read_password`, and attachments within the file commands'
// scope.
std::vector<CommandRow> commands(const Keyring& keyring, std::shared_ptr<const FileScopes> scopes);
std::vector<CommandRow> commands(PasswordReader read_password, std::shared_ptr<const FileScopes> scopes);

}  // namespace mb::email
