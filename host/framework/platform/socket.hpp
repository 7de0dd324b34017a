#pragma once
// TCP connections for the host's own network dialogues (SMTP, the sign-in's loopback redirect):
// name resolution, a connect bounded in time, a loopback listener, and reads and writes that never
// wait longer than they are told. Every wait is a poll on a non-blocking socket.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/platform/files.hpp"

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

// Waits until one of `fds` has bytes, a connection or an error to read, or `timeout` runs out;
// answers which ones are ready, in the same order.
std::vector<bool> wait_readable(const std::vector<int>& fds, std::chrono::milliseconds timeout);

// True for a literal IPv4 or IPv6 address, for one of IPv4, for one of IPv6.
bool is_ip_address(const std::string& host);
bool is_ipv4_address(const std::string& host);
bool is_ipv6_address(const std::string& host);

// This machine's name on the network as the system has it; empty when it has none.
std::string host_name();

class TcpListener;

class TcpSocket {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Resolves `host` and tries each address in turn, each attempt bounded by `timeout`. No wait of
  // the socket, connection attempts included, goes past `deadline`: a peer that trickles bytes
  // cannot hold a dialogue for ever. Throws SocketError: "could not resolve to any supported
  // address", "connection timed out" (timed out) or the system's reason for the last address.
  static TcpSocket connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                           Deadline deadline = Deadline::max());

  TcpSocket(TcpSocket&& other) noexcept = default;
  TcpSocket& operator=(TcpSocket&&) = delete;

  int fd() const { return fd_.get(); }
  // The shorter of `timeout` and what is left until the socket's deadline (never negative).
  std::chrono::milliseconds within(std::chrono::milliseconds timeout) const;

  // Waits until the socket can be read (or written), at most `timeout` and never past its deadline;
  // false when the time ran out. An error on the socket counts as ready: the next call reports it.
  enum class Direction { Read, Write };
  bool wait(Direction direction, std::chrono::milliseconds timeout) const;

  // Reads what is available, waiting at most `timeout`; 0 at the end of the stream. Throws SocketError.
  std::size_t receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout);
  // Sends all of `data`, waiting at most `timeout` each time the peer is not ready. A peer that
  // has gone is an error, never a signal. Throws SocketError.
  void send_all(std::string_view data, std::chrono::milliseconds timeout);
  // Ends the dialogue after an answer: nothing more is sent, and what the peer still sends is read
  // and dropped for at most `linger` (within the deadline) or until it closes. Closing with unread
  // bytes would reset the connection, and a reset can hide the answer from the peer.
  void finish(std::chrono::milliseconds linger);
  // Sends nothing more; the peer reads the end of the stream after what was sent.
  void end_sending();

 private:
  friend class TcpListener;
  TcpSocket(UniqueFd fd, Deadline deadline) : fd_(std::move(fd)), deadline_(deadline) {}
  UniqueFd fd_;
  Deadline deadline_;
};

// A listening socket on a loopback address that is looked at rather than waited on, so its owner
// can check other things between two looks. Closed when destroyed.
class TcpListener {
 public:
  // Binds 127.0.0.1:`port` and listens. The address may be reused while connections of an earlier
  // listener linger in TIME_WAIT (a sign-in right after another), which still never lets two
  // listeners share the port. Throws SocketError with the system's reason.
  static TcpListener bind_loopback(std::uint16_t port);
  // The same on [::1], IPv6 only. Nothing when this machine has no IPv6 loopback (then no other
  // program can listen there either); throws SocketError for any other failure.
  static std::optional<TcpListener> bind_loopback_v6(std::uint16_t port);

  int fd() const { return fd_.get(); }

  TcpListener(TcpListener&& other) noexcept = default;
  TcpListener& operator=(TcpListener&&) = delete;

  // The next waiting connection, whose waits never go past `deadline`; nothing when none is
  // waiting. Throws SocketError when accepting fails for another reason.
  std::optional<TcpSocket> accept(TcpSocket::Deadline deadline);

 private:
  explicit TcpListener(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// A peer that closes the connection while the TLS layer writes must give an error, not end the
// process (OpenSSL writes with write(2), which cannot be told to skip SIGPIPE).
void ignore_broken_pipes();

}  // namespace mb
