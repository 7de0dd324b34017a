/*
 * Wraps non-blocking TCP sockets, with waits bounded by a timeout per call and an optional
 * deadline per connection. A TcpSocket comes from connect or from a loopback listener's accept,
 * and keeps the deadline it was given. Its transfers try the system call first, wait in wait_ready
 * only when it would block, and then try again. Timeouts and system errors that are neither
 * retried nor passed over are thrown as SocketError.
 */
#include "framework/platform/socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>

namespace mb {

namespace {

// Deadline::max() means no deadline. Otherwise the shorter time wins, never below zero: a timeout
// of 5000 ms with 1200 ms left gives 1200, and a deadline already past gives 0.
std::chrono::milliseconds bounded(std::chrono::milliseconds timeout, TcpSocket::Deadline deadline) {
  if (deadline == TcpSocket::Deadline::max()) return timeout;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::max(std::chrono::milliseconds(0), std::min(timeout, left));
}

// One attempt: 0 on success with `fd` set, else the errno (ETIMEDOUT when the time ran out).
int try_connect(const addrinfo& ai, std::chrono::milliseconds timeout, UniqueFd& fd) {
  fd.reset(::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol));
  if (!fd.valid()) return errno;
  int err = 0;
  if (::connect(fd.get(), ai.ai_addr, ai.ai_addrlen) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      if (!wait_ready(fd.get(), POLLOUT, timeout)) {
        err = ETIMEDOUT;
      } else {
        // Writable only says that the attempt has ended. SO_ERROR tells how, replacing EINPROGRESS
        // in `err` with 0 or the real failure.
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
  }
  // A failed attempt leaves `fd` empty, so a caller never holds a half-open socket.
  if (err != 0) fd.reset();
  return err;
}

}  // namespace

// True means the next call on `fd` need not wait, not that it will succeed: poll also wakes for
// errors and hang-ups.
bool wait_ready(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Computed anew after each signal, so interruptions do not lengthen the wait. The cast
    // truncates toward zero, so a timeout of 0 normally still polls once.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let the following call report the failure
  }
}

std::vector<bool> wait_readable(const std::vector<int>& fds, std::chrono::milliseconds timeout) {
  std::vector<pollfd> polled;
  for (const int fd : fds) polled.push_back({fd, POLLIN, 0});
  // poll takes a negative timeout as waiting without end, hence the lower bound of zero.
  const int n = ::poll(polled.data(), polled.size(), static_cast<int>(std::max<std::int64_t>(0, timeout.count())));
  std::vector<bool> ready(fds.size(), false);
  // An interrupted wait reports nothing ready: the caller looks again.
  if (n <= 0) return ready;
  // Results keep the order of `fds`. Errors and hang-ups count as ready too, so that the caller's
  // read meets them.
  for (std::size_t i = 0; i < polled.size(); ++i) ready[i] = polled[i].revents != 0;
  return ready;
}

bool is_ipv4_address(const std::string& host) {
  unsigned char buf[sizeof(in_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1;
}

bool is_ipv6_address(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

bool is_ip_address(const std::string& host) { return is_ipv4_address(host) || is_ipv6_address(host); }

std::string host_name() {
  // Zeroed and with its last byte held back, so even a name that was cut off ends in a null byte.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// Tries the resolved addresses in order and returns the first that connects. Each attempt gets the
// full `timeout` again: three silent addresses at 5 s each take 15 s unless `deadline` comes
// first.
TcpSocket TcpSocket::connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                             Deadline deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    throw SocketError("could not resolve to any supported address");
  // Frees the list on every way out, including the return from inside the loop.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);

  int last_error = 0;
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    UniqueFd fd;
    last_error = try_connect(*ai, bounded(timeout, deadline), fd);
    if (last_error == 0) return TcpSocket(std::move(fd), deadline);
  }
  // Only the last address's error is reported: a refusal followed by a timeout counts as a
  // timeout.
  if (last_error == ETIMEDOUT) throw SocketError("connection timed out", true);
  throw SocketError(std::strerror(last_error));
}

std::chrono::milliseconds TcpSocket::within(std::chrono::milliseconds timeout) const {
  return bounded(timeout, deadline_);
}

bool TcpSocket::wait(Direction direction, std::chrono::milliseconds timeout) const {
  return wait_ready(fd_.get(), direction == Direction::Read ? POLLIN : POLLOUT, within(timeout));
}

// Returns as soon as some bytes are there, possibly fewer than `size`. With a non-zero `size`, 0
// means that the peer has ended its sending.
std::size_t TcpSocket::receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  for (;;) {
    const ssize_t n = ::recv(fd_.get(), buffer, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw SocketError(std::strerror(errno));
    if (!wait_ready(fd_.get(), POLLIN, within(timeout))) throw SocketError("timed out", true);
  }
}

// `timeout` limits each wait for room, not the whole transfer; the socket's deadline is what
// bounds the total.
void TcpSocket::send_all(std::string_view data, std::chrono::milliseconds timeout) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that could
    // end the process.
    const ssize_t n = ::send(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      // The kernel may take only a part: after 4000 of 10000 bytes, the next round sends the
      // remaining 6000.
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw SocketError(std::strerror(errno));
    if (!wait_ready(fd_.get(), POLLOUT, within(timeout))) throw SocketError("timed out", true);
  }
}

// Ends sending, then reads and discards until the peer closes, an error occurs or the time is up.
// Closing with unread input can make TCP reset the connection, and the peer could lose the last
// bytes sent to it.
void TcpSocket::finish(std::chrono::milliseconds linger) {
  ::shutdown(fd_.get(), SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + within(linger);
  char scrap[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !wait_ready(fd_.get(), POLLIN, left)) return;
    const ssize_t n = ::recv(fd_.get(), scrap, sizeof scrap, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return;
  }
}

void TcpSocket::end_sending() { ::shutdown(fd_.get(), SHUT_WR); }

namespace {
// Room for a burst of connections (a browser's, and whatever else knocks) between two looks.
constexpr int kListenBacklog = 64;

// Has to come before bind: it lets a restarted program take its port again while old connections
// linger in TIME_WAIT.
void reuse_address(int fd) {
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) throw SocketError(std::strerror(errno));
}

void bind_and_listen(int fd, const sockaddr* address, socklen_t size) {
  if (::bind(fd, address, size) != 0 || ::listen(fd, kListenBacklog) != 0) throw SocketError(std::strerror(errno));
}
}  // namespace

TcpListener TcpListener::bind_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) throw SocketError(std::strerror(errno));
  // Owns the descriptor before the steps that can throw, so a failure closes it.
  TcpListener listener{UniqueFd(fd)};
  reuse_address(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind_and_listen(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return listener;
}

// Empty when the system has no IPv6 or no ::1 address; other failures, such as a port in use,
// throw.
std::optional<TcpListener> TcpListener::bind_loopback_v6(std::uint16_t port) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == EAFNOSUPPORT) return std::nullopt;
    throw SocketError(std::strerror(errno));
  }
  TcpListener listener{UniqueFd(fd)};
  reuse_address(fd);
  const int on = 1;
  if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) throw SocketError(std::strerror(errno));
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(port);
  address.sin6_addr = in6addr_loopback;
  // Not done through bind_and_listen, which would turn EADDRNOTAVAIL into an exception.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EADDRNOTAVAIL) return std::nullopt;  // IPv6 turned off: ::1 exists for no one
    throw SocketError(std::strerror(errno));
  }
  if (::listen(fd, kListenBacklog) != 0) throw SocketError(std::strerror(errno));
  return listener;
}

// Empty when no connection is waiting or when one failed before it was taken; the caller can
// simply ask again later.
std::optional<TcpSocket> TcpListener::accept(TcpSocket::Deadline deadline) {
  for (;;) {
    // On Linux an accepted socket does not inherit the listener's flags, so they are given again;
    // the waits in TcpSocket rely on non-blocking mode.
    const int fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return TcpSocket(UniqueFd(fd), deadline);
    switch (errno) {
      case EINTR: continue;
      case EAGAIN:
#if EWOULDBLOCK != EAGAIN
      // Compiled only where the two values differ, since a repeated case label is an error.
      case EWOULDBLOCK:
#endif
      // A connection that failed before it was taken (reset by its client, or a network error
      // Linux reports through accept) concerns that client alone: the listener goes on.
      case ECONNABORTED:
      case EPROTO:
      case ENETDOWN:
      case ENOPROTOOPT:
      case EHOSTDOWN:
      case EHOSTUNREACH:
      case ENETUNREACH:
      case EOPNOTSUPP:
        return std::nullopt;
      default: throw SocketError(std::strerror(errno));
    }
  }
}

// Changes the whole process, once however often it is called: writes made without MSG_NOSIGNAL
// then fail with EPIPE too.
void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace mb
