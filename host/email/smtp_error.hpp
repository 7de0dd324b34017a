#pragma once
// Failures of the SMTP client. Each has a kind, which the interface turns into an explanation in
// the user's language, and a text: a label naming the class of failure, then ": " and the cause
// when there is one. The text is the detail shown on request; it never holds the password nor
// anything of the authentication exchange.
#include <stdexcept>
#include <string>

#include "framework/commands/excerpt.hpp"
#include "framework/commands/failure.hpp"

namespace mb::email {

// What went wrong, as the user can act on it; each is answered as one kind of failure.
enum class SmtpFailure {
  unreachable,        // no connection: unknown server, refused, no route, not a server name
  timeout,            // the server did not answer in time
  certificate,        // the server's certificate is not trusted for its name
  secure_connection,  // the TLS handshake failed for another reason
  starttls_missing,   // STARTTLS required, not offered on this port
  auth_refused,       // the login or password was refused, or no usable login method
  app_password,       // the provider wants an application password, not the usual one
  sender_refused,     // the server refused the sender's address
  message_refused,    // the server refused the message itself (size, content)
  server_refused,     // any other refusal (greeting, EHLO, temporary refusals)
  connection_lost,    // the connection broke during the dialogue
  protocol,           // a reply that cannot be read
};

// The kind the commands answer for it.
FailureKind failure_kind(SmtpFailure kind);

class SmtpError : public std::runtime_error {
 public:
  SmtpError(SmtpFailure kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  SmtpFailure kind() const { return kind_; }

 private:
  SmtpFailure kind_;
};

namespace smtp_errors {

// The cause is often the server's own text: only its start is kept.
inline SmtpError labelled(SmtpFailure kind, const std::string& label, const std::string& cause) {
  return SmtpError(kind, cause.empty() ? label : label + ": " + excerpt(cause));
}

// A 4xx or 5xx reply; the cause is the server's reply text.
inline SmtpError refused(int code, const std::string& text, SmtpFailure kind = SmtpFailure::server_refused) {
  const std::string label = code >= 500 ? "permanent error (" : "transient error (";
  return labelled(kind, label + std::to_string(code) + ")", text);
}
inline SmtpError response(const std::string& cause) { return labelled(SmtpFailure::protocol, "response error", cause); }
inline SmtpError client(SmtpFailure kind, const std::string& cause) { return labelled(kind, "internal client error", cause); }
inline SmtpError connection(SmtpFailure kind, const std::string& cause) { return labelled(kind, "Connection error", cause); }
inline SmtpError network(const std::string& cause, bool timed_out = false) {
  return labelled(timed_out ? SmtpFailure::timeout : SmtpFailure::connection_lost, "network error", cause);
}
inline SmtpError tls(const std::string& cause) { return labelled(SmtpFailure::secure_connection, "tls error", cause); }

}  // namespace smtp_errors

inline FailureKind failure_kind(SmtpFailure kind) {
  switch (kind) {
    case SmtpFailure::unreachable: return FailureKind::smtp_unreachable;
    case SmtpFailure::timeout: return FailureKind::timeout;
    case SmtpFailure::certificate: return FailureKind::tls_certificate;
    case SmtpFailure::secure_connection: return FailureKind::tls;
    case SmtpFailure::starttls_missing: return FailureKind::smtp_no_starttls;
    case SmtpFailure::auth_refused: return FailureKind::smtp_auth;
    case SmtpFailure::app_password: return FailureKind::smtp_app_password;
    case SmtpFailure::sender_refused: return FailureKind::smtp_sender_refused;
    case SmtpFailure::message_refused: return FailureKind::smtp_message_refused;
    case SmtpFailure::server_refused: return FailureKind::smtp_refused;
    case SmtpFailure::connection_lost: return FailureKind::smtp_connection_lost;
    case SmtpFailure::protocol: return FailureKind::smtp_protocol;
  }
  return FailureKind::smtp_refused;
}

}  // namespace mb::email
