#pragma once
// TCP connections for the host's own network dialogues (SMTP): name resolution, a connect bounded
// in time, and reads and writes that never wait longer than they are told. Every wait is a poll
// on a non-blocking socket.
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mb {

class SocketError : public std::runtime_error {
 public:
  SocketError(const std::string& reason, bool timed_out = false)
      : std::runtime_error(reason), timed_out_(timed_out) {}
  bool timed_out() const { return timed_out_; }

 private:
  bool timed_out_;
};

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT) or `timeout` runs out; false on time-out.
// An error on the descriptor counts as ready, so the next call reports it.
bool wait_ready(int fd, short events, std::chrono::milliseconds timeout);

// True for a literal IPv4 or IPv6 address.
bool is_ip_address(const std::string& host);

class TcpSocket {
 public:
  // Resolves `host` and tries each address in turn, each attempt bounded by `timeout`. Throws
  // SocketError: "could not resolve to any supported address", "connection timed out" (timed
  // out) or the system's reason for the last address.
  static TcpSocket connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

  TcpSocket(TcpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TcpSocket& operator=(TcpSocket&&) = delete;
  ~TcpSocket();

  int fd() const { return fd_; }

  // Reads what is available, waiting at most `timeout`; 0 at the end of the stream. Throws SocketError.
  std::size_t receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout);
  // Sends all of `data`, waiting at most `timeout` each time the peer is not ready. A peer that
  // has gone is an error, never a signal. Throws SocketError.
  void send_all(std::string_view data, std::chrono::milliseconds timeout);

 private:
  explicit TcpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A peer that closes the connection while the TLS layer writes must give an error, not end the
// process (OpenSSL writes with write(2), which cannot be told to skip SIGPIPE).
void ignore_broken_pipes();

}  // namespace mb
