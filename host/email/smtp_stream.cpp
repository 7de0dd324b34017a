#include "email/smtp_stream.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include "email/build_hooks.hpp"
#include "email/smtp_error.hpp"
#include "email/tls_roots.hpp"

namespace mb::email {

namespace {

using namespace smtp_errors;

bool is_ip_address(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

bool is_dns_name(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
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
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  if (!reason || lower_ascii(reason).find("auth") != std::string::npos) return fallback;
  return reason;
}

void ignore_broken_pipes() {
  // A server that closes the connection while we write must give an error, not kill the process
  // (OpenSSL writes to the socket with write(2), which cannot be told to skip SIGPIPE).
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

bool poll_one(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let the following call report the failure
  }
}

// The shorter of `limit` and what is left until `deadline` (never negative).
std::chrono::milliseconds within(std::chrono::milliseconds limit, SmtpStream::Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::max(std::chrono::milliseconds(0), std::min(limit, left));
}

// One attempt: 0 on success with `fd` set, else the errno (ETIMEDOUT when the time ran out).
int try_connect(const addrinfo& ai, std::chrono::milliseconds timeout, int& fd) {
  fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
  if (fd < 0) return errno;
  int err = 0;
  if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      if (!poll_one(fd, POLLOUT, timeout)) {
        err = ETIMEDOUT;
      } else {
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
  }
  if (err != 0) {
    ::close(fd);
    fd = -1;
  }
  return err;
}

}  // namespace

void check_server_name(const std::string& host) {
  if (!is_ip_address(host) && !is_dns_name(host)) throw connection("domain isn't a valid DNS name");
}

SmtpStream SmtpStream::connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds connect_timeout,
                               std::chrono::milliseconds io_timeout, Deadline deadline) {
  ignore_broken_pipes();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    throw connection("could not resolve to any supported address");
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);

  int last_error = 0;
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    int fd = -1;
    last_error = try_connect(*ai, within(connect_timeout, deadline), fd);
    if (last_error == 0) return SmtpStream(fd, io_timeout, deadline);
  }
  if (last_error == ETIMEDOUT) throw connection("connection timed out");
  throw connection(std::strerror(last_error));
}

SmtpStream::SmtpStream(SmtpStream&& other) noexcept
    : fd_(other.fd_), io_timeout_(other.io_timeout_), deadline_(other.deadline_), ctx_(other.ctx_), ssl_(other.ssl_) {
  other.fd_ = -1;
  other.ctx_ = nullptr;
  other.ssl_ = nullptr;
}

SmtpStream::~SmtpStream() {
  if (ssl_) SSL_free(ssl_);
  if (ctx_) SSL_CTX_free(ctx_);
  if (fd_ >= 0) ::close(fd_);
}

bool SmtpStream::wait_for(short events) { return poll_one(fd_, events, within(io_timeout_, deadline_)); }

void SmtpStream::start_tls(const std::string& server_name) {
  check_server_name(server_name);
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1) throw tls(openssl_reason("no TLS context"));
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  load_trusted_roots(SSL_CTX_get_cert_store(ctx_));

  ssl_ = SSL_new(ctx_);
  if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) throw tls(openssl_reason("no TLS session"));
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (is_ip_address(server_name)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, server_name.c_str()) != 1) throw tls("cannot check the server address");
  } else {
    if (SSL_set_tlsext_host_name(ssl_, server_name.c_str()) != 1 || SSL_set1_host(ssl_, server_name.c_str()) != 1)
      throw tls("cannot check the server name");
  }

  for (;;) {
    ERR_clear_error();
    const int r = SSL_connect(ssl_);
    if (r == 1) return;
    const int e = SSL_get_error(ssl_, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if (!wait_for(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) throw connection("TLS handshake timed out");
      continue;
    }
    const long verified = SSL_get_verify_result(ssl_);
    if (verified != X509_V_OK) throw connection(certificate_failure(verified));
    if (e == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0)
      throw connection(std::string("TLS handshake failed: ") + (errno ? std::strerror(errno) : "connection closed"));
    throw connection(std::string("TLS handshake failed: ") + openssl_reason("refused by the server"));
  }
}

std::size_t SmtpStream::read_some(char* buffer, std::size_t size) {
  for (;;) {
    if (!ssl_) {
      const ssize_t n = ::recv(fd_, buffer, size, 0);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) throw network(std::strerror(errno));
      if (!wait_for(POLLIN)) throw network("timed out waiting for the server");
      continue;
    }
    ERR_clear_error();
    const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
    if (n > 0) return static_cast<std::size_t>(n);
    const int e = SSL_get_error(ssl_, n);
    if (e == SSL_ERROR_ZERO_RETURN) return 0;
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if (!wait_for(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) throw network("timed out waiting for the server");
      continue;
    }
    if (e == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0) {
      if (errno == 0) return 0;
      throw network(std::strerror(errno));
    }
    throw network(openssl_reason("TLS failure"));
  }
}

void SmtpStream::write_all(std::string_view data) {
  while (!data.empty()) {
    if (!ssl_) {
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n >= 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) throw network(std::strerror(errno));
      if (!wait_for(POLLOUT)) throw network("timed out sending to the server");
      continue;
    }
    ERR_clear_error();
    const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20));
    const int n = SSL_write(ssl_, data.data(), chunk);
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    const int e = SSL_get_error(ssl_, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if (!wait_for(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) throw network("timed out sending to the server");
      continue;
    }
    if (e == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0) throw network(std::strerror(errno ? errno : EPIPE));
    throw network(openssl_reason("TLS failure"));
  }
}

}  // namespace mb::email
