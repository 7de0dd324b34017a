#pragma once
// Failures of the SMTP client. Their text is a label naming the kind of failure, then ": " and
// the cause when there is one; the interface matches these texts to explain them to the user.
#include <stdexcept>
#include <string>

#include "framework/excerpt.hpp"

namespace mb::email {

class SmtpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace smtp_errors {

// The cause is often the server's own text: only its start is kept.
inline SmtpError labelled(const std::string& label, const std::string& cause) {
  return SmtpError(cause.empty() ? label : label + ": " + excerpt(cause));
}

// A 4xx or 5xx reply; the cause is the server's reply text.
inline SmtpError refused(int code, const std::string& text) {
  const std::string label = code >= 500 ? "permanent error (" : "transient error (";
  return labelled(label + std::to_string(code) + ")", text);
}
inline SmtpError response(const std::string& cause) { return labelled("response error", cause); }
inline SmtpError client(const std::string& cause) { return labelled("internal client error", cause); }
inline SmtpError connection(const std::string& cause) { return labelled("Connection error", cause); }
inline SmtpError network(const std::string& cause) { return labelled("network error", cause); }
inline SmtpError tls(const std::string& cause) { return labelled("tls error", cause); }

}  // namespace smtp_errors

}  // namespace mb::email
