// send_report_email: the checks in their order, the message, and its submission.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include "email/email_commands.hpp"
#include "email/mime.hpp"
#include "email/smtp_client.hpp"
#include "email/smtp_error.hpp"
#include "email/unicode_text.hpp"

namespace mb::email {

namespace {

const char* const kInvalidAttachment = "pièce jointe invalide (un PDF est attendu).";

bool has_pdf_extension(const std::string& path) {
  const std::string lower = to_lower_full(path);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".pdf") == 0;
}

// Only a regular file that starts like a PDF is sent: a path that names a device, a folder or
// some other document must not end up in the parents' mailbox.
std::string read_pdf(const std::string& path) {
  const auto unreadable = [](int err) { return CommandError(std::string("lecture du PDF impossible : ") + std::strerror(err)); };
  // Non-blocking, so that a named pipe cannot hold the command.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw unreadable(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw unreadable(errno);
  if (!S_ISREG(st.st_mode)) throw CommandError(kInvalidAttachment);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw unreadable(errno);
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  if (bytes.rfind("%PDF-", 0) != 0) throw CommandError(kInvalidAttachment);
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

json send_report_email(const json& payload, const PasswordReader& read_password) {
  const auto text = [&](const char* key) { return payload.at(key).get<std::string>(); };

  const std::vector<std::string> recipients = normalize_recipients(payload.at("to").get<std::vector<std::string>>());
  if (recipients.empty()) throw CommandError("aucun destinataire");
  if (recipients.size() > MAX_RECIPIENTS)
    throw CommandError("trop de destinataires (" + std::to_string(recipients.size()) + ") : maximum 10.");
  const std::string path = text("attachmentPath");
  if (!has_pdf_extension(path)) throw CommandError(kInvalidAttachment);

  SecretText password = read_password();
  MessageParts parts;
  parts.attachment = {text("attachmentName"), "application/pdf", read_pdf(path)};

  try {
    parts.from = parse_mailbox(text("fromName") + " <" + text("fromEmail") + ">");
  } catch (const AddressError& e) {
    throw CommandError(std::string("adresse expéditeur invalide : ") + e.what());
  }
  for (const auto& r : recipients) {
    try {
      parts.to.push_back(parse_mailbox(r));
    } catch (const AddressError& e) {
      throw CommandError("adresse destinataire invalide (" + r + ") : " + e.what());
    }
  }
  parts.subject = text("subject");
  parts.body = text("body");

  std::string message;
  try {
    message = build_message(parts, std::time(nullptr), random_boundary(), new_message_id(parts.from.address));
  } catch (const std::exception& e) {
    throw CommandError(std::string("construction du message : ") + e.what());
  }

  const SmtpTransport transport = transport_from(payload, std::move(password));
  std::vector<std::string> envelope;
  for (const auto& m : parts.to) envelope.push_back(m.address);
  try {
    SmtpSession session = SmtpSession::open(transport);
    session.send_mail(parts.from.address, envelope, message);
    // The message is accepted: a failing goodbye must not make the caller send it again.
    try {
      session.quit();
    } catch (const SmtpError&) {
    }
  } catch (const SmtpError& e) {
    throw CommandError(std::string("l'envoi a échoué : ") + e.what());
  }
  return nullptr;
}

}  // namespace mb::email
