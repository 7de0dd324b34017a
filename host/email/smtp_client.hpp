#pragma once
// Our SMTP client: the transport settings of one command and the dialogue with the server
// (greeting, EHLO, STARTTLS, AUTH, NOOP, the mail transaction, QUIT). Failures are SmtpError.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyring/secret_buffer.hpp"

namespace mb::email {

// Everything needed to reach and log in to the server; nothing is connected yet.
struct SmtpTransport {
  std::string host;  // also the TLS server name
  std::uint16_t port = 0;
  bool implicit_tls = false;  // else STARTTLS, required
  std::string username;
  SecretText password;
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(60)};
  // The whole dialogue, connection attempts included, ends by then with a time-out error.
  std::chrono::milliseconds time_limit{std::chrono::minutes(2)};
};

// The time a dialogue that sends `message_bytes` may take: the connection test's, plus the time to
// send the message at a slow 8 KiB per second.
std::chrono::milliseconds sending_time_limit(std::size_t message_bytes);

// Implicit TLS only when `security` is exactly "ssl"; the given port is always used.
SmtpTransport build_smtp_transport(const std::string& host, std::uint16_t port, const std::string& security,
                                   const std::string& username, SecretText password);

// One connection, opened, secured and authenticated by `open`; closed when dropped.
class SmtpSession {
 public:
  static SmtpSession open(const SmtpTransport& transport);
  SmtpSession(SmtpSession&&) noexcept;
  ~SmtpSession();

  // NOOP: true when the server answers positively; a refusal or a broken connection is false.
  bool noop();
  // QUIT; throws when it cannot be sent or is refused.
  void quit();
  // MAIL FROM, RCPT TO for each recipient, DATA with `message` (CRLF line ends; dot-stuffed here).
  // A recipient the server refuses does not stop the others: the answer holds, per recipient in
  // order, the refusal's text, or nothing for one the server took. When it refuses them all, no
  // message is sent and the answer holds every refusal.
  std::vector<std::optional<std::string>> send_mail(const std::string& from, const std::vector<std::string>& recipients,
                                                    const std::string& message);

 private:
  struct Impl;
  explicit SmtpSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The name sent in EHLO: this computer's host name, or the address literal of 127.0.0.1.
std::string client_name();

}  // namespace mb::email
