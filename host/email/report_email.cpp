// send_report_email: the checks in their order, the message, and its submission. The answer tells,
// per recipient, whether the report went out: {"recipients": [{address, status, detail?}]} with the
// status "sent", "refused" (the server's reply in `detail`) or "invalid" (the address error). When
// every address is refused or invalid nothing is sent, and the answer says so for each of them;
// a failure of the request or of the server as a whole is a failure of its kind (email_commands.hpp).
#include <ctime>
#include <optional>
#include <set>

#include "email/email_commands.hpp"
#include "email/mime.hpp"
#include "email/smtp_client.hpp"
#include "email/smtp_error.hpp"
#include "framework/commands/excerpt.hpp"
#include "framework/platform/regular_file.hpp"
#include "framework/commands/unicode_text.hpp"

namespace mb::email {

namespace {

const char* const kInvalidAttachment = "pièce jointe invalide (un PDF est attendu).";
const char* const kForbiddenAttachment = "lecture du PDF impossible : forbidden path";

CommandError invalid_attachment() { return failure(FailureKind::smtp_request, kInvalidAttachment); }

bool has_pdf_extension(const std::string& path) {
  const std::string lower = to_lower_full(path);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".pdf") == 0;
}

// Far above what any mail server takes; past it the file is not a day's report.
constexpr std::size_t kMaxAttachmentBytes = 64u * 1024 * 1024;

// Only a regular file that starts like a PDF is sent: a path that names a device, a folder or
// some other document must not end up in the parents' mailbox.
// It must also lie where the file commands may read: the page cannot mail what it cannot read.
std::string read_pdf(const std::string& raw, const PathScope& readable) {
  const auto path = normalize_path(raw);
  if (!path || !readable.allows(*path)) throw failure(FailureKind::smtp_request, kForbiddenAttachment);
  std::string bytes;
  try {
    bytes = read_regular_file(*path, kMaxAttachmentBytes);
  } catch (const FileReadError& e) {
    if (e.not_regular()) throw invalid_attachment();
    throw failure(FailureKind::smtp_request, std::string("lecture du PDF impossible : ") + e.what());
  }
  if (bytes.rfind("%PDF-", 0) != 0) throw invalid_attachment();
  return bytes;
}

}  // namespace

std::vector<std::string> normalize_recipients(const std::vector<std::string>& to) {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (const auto& entry : to) {
    const std::string_view trimmed = trim_white_space(entry);
    if (trimmed.empty()) continue;
    if (seen.insert(to_lower_full(trimmed)).second) kept.emplace_back(trimmed);
  }
  return kept;
}

json send_report_email(const json& payload, const PasswordReader& read_password, const PathScope& readable) {
  const auto text = [&](const char* key) { return payload.at(key).get<std::string>(); };

  const std::vector<std::string> recipients = normalize_recipients(payload.at("to").get<std::vector<std::string>>());
  if (recipients.empty()) throw failure(FailureKind::smtp_request, "aucun destinataire");
  if (recipients.size() > MAX_RECIPIENTS)
    throw failure(FailureKind::smtp_request, "trop de destinataires (" + std::to_string(recipients.size()) + ") : maximum 10.");
  const std::string path = text("attachmentPath");
  if (!has_pdf_extension(path)) throw invalid_attachment();

  SecretText password = read_password_or_fail(read_password);
  MessageParts parts;
  parts.attachment = {text("attachmentName"), "application/pdf", read_pdf(path, readable)};

  try {
    parts.from = parse_mailbox(text("fromName") + " <" + text("fromEmail") + ">");
  } catch (const AddressError& e) {
    throw failure(FailureKind::smtp_invalid_sender, std::string("adresse expéditeur invalide : ") + e.what());
  }
  // An address that is not a mailbox is left out and told in the answer; the others still get
  // the report. When none is left, nothing is sent and the answer tells why for each.
  std::vector<json> outcomes;
  for (const auto& r : recipients) {
    try {
      parts.to.push_back(parse_mailbox(r));
      outcomes.push_back({{"address", r}, {"status", "sent"}});
    } catch (const AddressError& e) {
      outcomes.push_back({{"address", r}, {"status", "invalid"}, {"detail", e.what()}});
    }
  }
  if (parts.to.empty()) return {{"recipients", outcomes}};
  parts.subject = text("subject");
  parts.body = text("body");

  std::string message;
  try {
    message = build_message(parts, std::time(nullptr), random_boundary(), new_message_id(parts.from.address));
  } catch (const std::exception& e) {
    throw failure(FailureKind::smtp_request, std::string("construction du message : ") + e.what());
  }

  SmtpTransport transport = transport_from(payload, std::move(password));
  transport.time_limit = sending_time_limit(message.size());
  std::vector<std::string> envelope;
  for (const auto& m : parts.to) envelope.push_back(m.address);
  std::vector<std::optional<std::string>> refusals;
  try {
    SmtpSession session = SmtpSession::open(transport);
    refusals = session.send_mail(parts.from.address, envelope, message);
    // The message is accepted: a failing goodbye must not make the caller send it again.
    try {
      session.quit();
    } catch (const SmtpError&) {
    }
  } catch (const SmtpError& e) {
    throw failure(failure_kind(e.kind()), e.what());
  }
  // The envelope holds the valid recipients in their order: walk both lists together.
  std::size_t next = 0;
  for (auto& o : outcomes) {
    if (o.at("status") != "sent") continue;
    if (const auto& refusal = refusals.at(next++)) o = {{"address", o.at("address")}, {"status", "refused"}, {"detail", *refusal}};
  }
  return {{"recipients", outcomes}};
}

}  // namespace mb::email
