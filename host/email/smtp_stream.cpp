/*
 * Carries the dialogue's bytes over a TCP socket, in clear at first and through OpenSSL once TLS
 * has been started. Reading and writing choose between the two by whether `ssl_` is set. When
 * OpenSSL cannot proceed, it names the direction it needs; the loops wait for the socket in that
 * direction, then repeat the call. Socket exceptions and OpenSSL results both leave as SmtpError,
 * with certificate failures kept apart from other handshake failures.
 */
#include "email/smtp_stream.hpp"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "email/build_hooks.hpp"
#include "email/smtp_error.hpp"
#include "email/tls_roots.hpp"

namespace mb::email {

namespace {

using namespace smtp_errors;

// One final dot is allowed; then each label needs 1 to 63 letters, digits, hyphens or underscores,
// with no hyphen at either end. "mail.example.org." passes, "-a.org" does not.
bool is_dns_name(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  // With `<=`, an empty last label is still examined: for "a." `start` becomes 2, equal to the
  // size, and the name is refused. For "a.b" it goes 0, 2, 4 and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find('.', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view label = name.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

// OpenSSL's own texts can mention a certificate "authority", which the interface would take for
// refused credentials; these are our own words for the usual certificate failures.
std::string certificate_failure(long verify_result) {
  switch (verify_result) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return "invalid peer certificate: not valid for this server name";
    case X509_V_ERR_CERT_HAS_EXPIRED: return "invalid peer certificate: expired";
    case X509_V_ERR_CERT_NOT_YET_VALID: return "invalid peer certificate: not yet valid";
    case X509_V_ERR_CERT_REVOKED: return "invalid peer certificate: revoked";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: return "invalid peer certificate: unknown issuer";
    // Other results keep OpenSSL's number, the only trace of their cause.
    default: return "invalid peer certificate: rejected (code " + std::to_string(verify_result) + ")";
  }
}

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The reason of the last OpenSSL failure, without any word the interface would misread.
std::string openssl_reason(const char* fallback) {
  // The code is read before the queue is cleared, and clearing keeps this failure from being
  // mistaken for a later one.
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  // An empty queue, a code without a text and a text containing "auth" all give the fallback.
  if (!reason || lower_ascii(reason).find("auth") != std::string::npos) return fallback;
  return reason;
}

}  // namespace

void check_server_name(const std::string& host) {
  // Both tests are needed: an IPv6 address would fail the DNS test on its colons.
  if (!is_ip_address(host) && !is_dns_name(host)) throw connection(SmtpFailure::unreachable, "domain isn't a valid DNS name");
}

SmtpStream SmtpStream::connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds connect_timeout,
                               std::chrono::milliseconds io_timeout, Deadline deadline) {
  // Comes before any write: on POSIX systems, writing to a connection the peer has closed raises
  // SIGPIPE, which by default ends the process.
  ignore_broken_pipes();
  try {
    return SmtpStream(TcpSocket::connect(host, port, connect_timeout, deadline), io_timeout);
  } catch (const SocketError& e) {
    throw connection(e.timed_out() ? SmtpFailure::timeout : SmtpFailure::unreachable, e.what());
  }
}

SmtpStream::SmtpStream(SmtpStream&& other) noexcept
    : socket_(std::move(other.socket_)), io_timeout_(other.io_timeout_), ctx_(other.ctx_), ssl_(other.ssl_) {
  // Cleared so that the destructor of the moved-from stream does not free what this one now owns.
  other.ctx_ = nullptr;
  other.ssl_ = nullptr;
}

SmtpStream::~SmtpStream() {
  // SSL_set_fd leaves the descriptor with its owner, so `socket_` still has to close it, after
  // this body has released the TLS objects.
  if (ssl_) SSL_free(ssl_);
  if (ctx_) SSL_CTX_free(ctx_);
}

bool SmtpStream::wait_for(TcpSocket::Direction direction) { return socket_.wait(direction, io_timeout_); }

// To be called at most once per stream, as it sets `ctx_` and `ssl_` without releasing earlier
// ones. After a throw the stream may be half switched to TLS and has to be dropped, as
// SmtpSession::open does.
void SmtpStream::start_tls(const std::string& server_name) {
  check_server_name(server_name);
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1) throw tls(openssl_reason("no TLS context"));
  // Makes the handshake fail on a certificate that does not verify; by default an OpenSSL client
  // carries on.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  load_trusted_roots(SSL_CTX_get_cert_store(ctx_));

  ssl_ = SSL_new(ctx_);
  if (!ssl_ || SSL_set_fd(ssl_, socket_.fd()) != 1) throw tls(openssl_reason("no TLS session"));
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  // A wildcard must fill its whole label: "*.example.org" can match, "ma*.example.org" cannot.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // An address is compared with the certificate's IP entries and is not announced to the server,
  // since server name indication carries DNS names only.
  if (is_ip_address(server_name)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, server_name.c_str()) != 1) throw tls("cannot check the server address");
  } else {
    // The first call tells the server which name is wanted; the second makes verification compare
    // it with the certificate. Neither implies the other.
    if (SSL_set_tlsext_host_name(ssl_, server_name.c_str()) != 1 || SSL_set1_host(ssl_, server_name.c_str()) != 1)
      throw tls("cannot check the server name");
  }

  for (;;) {
    // SSL_get_error also looks at this thread's error queue, so an entry left from earlier would
    // distort its result.
    ERR_clear_error();
    const int r = SSL_connect(ssl_);
    if (r == 1) return;
    const int e = SSL_get_error(ssl_, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      // A handshake may wait several times, each time up to the I/O time-out; the deadline bounds
      // them together.
      if (!wait_for(e == SSL_ERROR_WANT_READ ? TcpSocket::Direction::Read : TcpSocket::Direction::Write)) throw connection(SmtpFailure::timeout, "TLS handshake timed out");
      continue;
    }
    // Asked before the general causes, because a rejected certificate also shows up as an ordinary
    // TLS error. The result is X509_V_OK as well when no certificate arrived, and the later
    // branches then report the failure.
    const long verified = SSL_get_verify_result(ssl_);
    if (verified != X509_V_OK) throw connection(SmtpFailure::certificate, certificate_failure(verified));
    if (e == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0)
      throw connection(SmtpFailure::secure_connection, std::string("TLS handshake failed: ") + (errno ? std::strerror(errno) : "connection closed"));
    throw connection(SmtpFailure::secure_connection, std::string("TLS handshake failed: ") + openssl_reason("refused by the server"));
  }
}

std::size_t SmtpStream::read_some(char* buffer, std::size_t size) {
  for (;;) {
    if (!ssl_) {
      try {
        return socket_.receive(buffer, size, io_timeout_);
      } catch (const SocketError& e) {
        throw network(e.timed_out() ? "timed out waiting for the server" : e.what(), e.timed_out());
      }
    }
    ERR_clear_error();
    const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
    if (n > 0) return static_cast<std::size_t>(n);
    const int e = SSL_get_error(ssl_, n);
    // The peer ended TLS in order; 0 means the same as on a clear connection.
    if (e == SSL_ERROR_ZERO_RETURN) return 0;
    // A read may have to wait for writing, for instance to answer a TLS 1.3 key update.
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if (!wait_for(e == SSL_ERROR_WANT_READ ? TcpSocket::Direction::Read : TcpSocket::Direction::Write)) throw network("timed out waiting for the server", true);
      continue;
    }
    if (e == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0) {
      // A close without a TLS closing message also counts as the end of the stream, which
      // read_line turns into an error.
      if (errno == 0) return 0;
      throw network(std::strerror(errno));
    }
    throw network(openssl_reason("TLS failure"));
  }
}

void SmtpStream::write_all(std::string_view data) {
  while (!data.empty()) {
    if (!ssl_) {
      try {
        // Hands over all the remaining data, so the loop has no second round in clear.
        return socket_.send_all(data, io_timeout_);
      } catch (const SocketError& e) {
        throw network(e.timed_out() ? "timed out sending to the server" : e.what(), e.timed_out());
      }
    }
    ERR_clear_error();
    // SSL_write takes an int length, and this cap keeps the cast in range. 2,500,000 bytes go as
    // 1,048,576 twice, then 402,848.
    const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20));
    const int n = SSL_write(ssl_, data.data(), chunk);
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    const int e = SSL_get_error(ssl_, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if (!wait_for(e == SSL_ERROR_WANT_READ ? TcpSocket::Direction::Read : TcpSocket::Direction::Write)) throw network("timed out sending to the server", true);
      // OpenSSL wants a repeated write to offer the same data; `data` has not moved, so the next
      // round does.
      continue;
    }
    // Unlike in read_some, a close is an error here, as data is still unsent; without an errno it
    // is reported as a broken pipe.
    if (e == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0) throw network(std::strerror(errno ? errno : EPIPE));
    throw network(openssl_reason("TLS failure"));
  }
}

}  // namespace mb::email
