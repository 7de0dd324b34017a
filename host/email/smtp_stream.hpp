#pragma once
// The byte stream under an SMTP dialogue: a TCP connection that can be switched to TLS. Every
// wait on the network is bounded; failures are SmtpError texts with the client's labels.
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/platform/socket.hpp"

namespace mb::email {

class SmtpStream {
 public:
  using Deadline = TcpSocket::Deadline;

  // Resolves `host` and tries each address in turn, each attempt bounded by `connect_timeout`.
  // No wait of the stream, connection attempts included, goes past `deadline`.
  // Throws "Connection error: …".
  static SmtpStream connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds connect_timeout,
                            std::chrono::milliseconds io_timeout, Deadline deadline);

  SmtpStream(SmtpStream&& other) noexcept;
  SmtpStream& operator=(SmtpStream&&) = delete;
  ~SmtpStream();

  // Runs the TLS handshake for `server_name` (TLS 1.2 or later, the built-in roots, the name
  // checked against the certificate). Throws "Connection error: …"; never falls back to clear text.
  void start_tls(const std::string& server_name);

  // Reads what is available (waiting at most the I/O time-out); 0 at the end of the stream.
  // Throws "network error: …".
  std::size_t read_some(char* buffer, std::size_t size);
  // Throws "network error: …".
  void write_all(std::string_view data);

 private:
  SmtpStream(TcpSocket socket, std::chrono::milliseconds io_timeout)
      : socket_(std::move(socket)), io_timeout_(io_timeout) {}
  bool wait_for(TcpSocket::Direction direction);  // false when the I/O time-out or the deadline ran out

  TcpSocket socket_;
  std::chrono::milliseconds io_timeout_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

// Throws "Connection error: domain isn't a valid DNS name" unless `host` is an IP address or a
// host name that can serve as TLS server name.
void check_server_name(const std::string& host);

}  // namespace mb::email
