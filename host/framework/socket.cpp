/*
 * Opens TCP connections and moves bytes over non-blocking descriptors. Connecting, receiving and
 * sending each try the system call first and turn to wait_ready only when the kernel reports that
 * the call would block. A failed attempt closes its descriptor before the next address is tried,
 * so a TcpSocket is only built around a connected one.
 */
#include "socket.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>

namespace mb {

namespace {

// One attempt: 0 on success with `fd` set, else the errno (ETIMEDOUT when the time ran out).
int try_connect(const addrinfo& ai, std::chrono::milliseconds timeout, int& fd) {
  fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
  if (fd < 0) return errno;
  int err = 0;
  if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      if (!wait_ready(fd, POLLOUT, timeout)) {
        err = ETIMEDOUT;
      } else {
        // POLLOUT says that the connect has ended, not how; SO_ERROR holds the outcome and writes
        // 0 into err when the connection stands.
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

bool wait_ready(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Worked out again on each round so that signals cannot stretch the wait: with 5000 ms and an
    // interruption after 2000, the next poll gets 3000.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let the following call report the failure
  }
}

bool is_ip_address(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

TcpSocket TcpSocket::connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    throw SocketError("could not resolve to any supported address");
  // Frees the address list on the return inside the loop as well as on the throws below.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);

  int last_error = 0;
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    int fd = -1;
    // Each address gets the full timeout, so two silent addresses at 10 s each can take 20 s.
    last_error = try_connect(*ai, timeout, fd);
    if (last_error == 0) return TcpSocket(fd);
  }
  if (last_error == ETIMEDOUT) throw SocketError("connection timed out", true);
  throw SocketError(std::strerror(last_error));
}

TcpSocket::~TcpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TcpSocket::receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw SocketError(std::strerror(errno));
    // The timeout starts afresh at each wait; it does not bound the whole call.
    if (!wait_ready(fd_, POLLIN, timeout)) throw SocketError("timed out", true);
  }
}

void TcpSocket::send_all(std::string_view data, std::chrono::milliseconds timeout) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      // The kernel may take only part: if it accepts 600 of 1000 bytes, the next round sends the
      // remaining 400.
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw SocketError(std::strerror(errno));
    if (!wait_ready(fd_, POLLOUT, timeout)) throw SocketError("timed out", true);
  }
}

void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace mb
