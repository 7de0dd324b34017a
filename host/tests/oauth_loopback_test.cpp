// The sign-in's redirect listener, spoken to as a browser would: raw TCP on a free loopback port,
// requests written byte for byte and the answers read back whole.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "oauth/loopback_listener.hpp"

namespace mb {
namespace {

using namespace std::chrono_literals;
using oauth::LoopbackResult;
using Clock = std::chrono::steady_clock;

const std::string kState = "5f0c8a4e-8f0e-4d57-9a43-0d6c2f1b7e21";
const std::string kNoContent = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";

std::string page_response(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A socket bound to a port the system picked; the caller closes it (or keeps it to hold the port).
int bound_socket(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

std::uint16_t free_port() {
  std::uint16_t port = 0;
  ::close(bound_socket(port));
  return port;
}

sockaddr_in6 loopback_v6(std::uint16_t port) {
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(port);
  a.sin6_addr = in6addr_loopback;
  return a;
}

bool has_ipv6_loopback() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 a = loopback_v6(0);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// A browser's connection: connects (waiting for the listener to bind), sends, reads to the end.
class Client {
 public:
  explicit Client(std::uint16_t port, bool v6 = false) {
    const auto until = Clock::now() + 5s;
    for (;;) {
      fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
      sockaddr_in a4 = loopback(port);
      sockaddr_in6 a6 = loopback_v6(port);
      const int r = v6 ? ::connect(fd_, reinterpret_cast<sockaddr*>(&a6), sizeof a6)
                       : ::connect(fd_, reinterpret_cast<sockaddr*>(&a4), sizeof a4);
      if (r == 0) return;
      ::close(fd_);
      if (Clock::now() > until) throw std::runtime_error("the listener never bound");
      std::this_thread::sleep_for(20ms);
    }
  }
  ~Client() { ::close(fd_); }
  void send(std::string_view bytes) { (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  std::string read_all() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fd_ = -1;
};

std::string round_trip(std::uint16_t port, std::string_view request) {
  Client c(port);
  c.send(request);
  return c.read_all();
}

std::future<LoopbackResult> listen_async(std::uint16_t port, std::uint64_t timeout_secs = 30,
                                         std::function<void()> on_poll = nullptr) {
  return std::async(std::launch::async, [=] { return oauth::listen_loopback(kState, timeout_secs, {port, on_poll}); });
}

std::string outcome(const LoopbackResult& r) { return (r.ok ? "code:" : "error:") + r.text; }

std::string request_for(std::string_view query) { return "GET /" + std::string(query) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

struct Case {
  const char* name;
  std::vector<std::string> requests;  // one connection each, in order
  std::string outcome;
  bool success_page;  // the last answer: success page, else failure page (earlier ones: 204)
};

TEST(OAuthLoopback, RequestsAreDecidedAsTheTableSays) {
  const std::string s = "state=" + kState;
  const std::vector<Case> cases = {
      {"right code and state", {request_for("?code=4%2F0Ab&" + s)}, "code:4/0Ab", true},
      {"percent escapes, '+' and broken escapes",
       {request_for("?code=a%2fb+c%C3%A9%zz%4&" + s)}, "code:a/b c\xC3\xA9%zz%4", true},
      {"a byte that is not UTF-8", {request_for("?code=x%FFy&" + s)}, "code:x\xEF\xBF\xBDy", true},
      {"an empty code", {request_for("?code=&" + s)}, "code:", true},
      {"error with the right state, code or not", {request_for("?error=access_denied&code=c&" + s)},
       "error:oauth_denied:access_denied", false},
      {"an empty error", {request_for("?error=&" + s)}, "error:oauth_denied:", false},
      {"the last state counts", {request_for("?state=old&code=c&" + s)}, "code:c", true},
      {"favicon, then no code nor error, then the answer",
       {request_for("favicon.ico"), request_for("?foo=bar"), request_for("?code=c&" + s)}, "code:c", true},
      {"any method", {"POST /?code=c&" + s + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n"}, "code:c", true},
      {"Unicode white space separates", {"GET\xC2\xA0/?code=c&" + s + "\xE2\x80\x83HTTP/1.1\r\n\r\n"}, "code:c", true},
      {"70,000 bytes without a line feed, then the answer", {std::string(70000, 'a'), request_for("?code=c&" + s)}, "code:c",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto port = free_port();
    auto result = listen_async(port);
    std::vector<std::string> answers;
    for (const auto& request : c.requests) answers.push_back(round_trip(port, request));
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(outcome(result.get()), c.outcome);
    for (std::size_t i = 0; i + 1 < answers.size(); ++i) EXPECT_EQ(answers[i], kNoContent);
    EXPECT_EQ(answers.back(), page_response(c.success_page ? oauth::kSuccessPage : oauth::kFailurePage));
  }
}

// An answer without the expected state (an old tab, or another program guessing) is shown the
// failure page and changes nothing: the real redirect that follows is still taken.
TEST(OAuthLoopback, AWrongStateLeavesTheListenerWaitingForTheRightOne) {
  const std::string right = request_for("?code=right&state=" + kState);
  const std::vector<std::pair<const char*, std::string>> wrong = {
      {"error with another state", request_for("?error=access_denied&state=forged")},
      {"error without state", request_for("?error=access_denied")},
      {"code without state", request_for("?code=c")},
      {"state differing in case only", request_for("?code=c&state=5F0C8A4E-8F0E-4D57-9A43-0D6C2F1B7E21")},
      {"a parameter named STATE is not the state", request_for("?code=c&STATE=" + kState)},
      {"a second '?' ends the query", request_for("?code=c?state=" + kState)},
  };
  for (const auto& [name, request] : wrong) {
    SCOPED_TRACE(name);
    const auto port = free_port();
    auto result = listen_async(port);
    EXPECT_EQ(round_trip(port, request), page_response(oauth::kFailurePage));
    EXPECT_EQ(result.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(round_trip(port, right), page_response(oauth::kSuccessPage));
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(outcome(result.get()), "code:right");
  }
}

// When nothing else comes, the time-out tells of the old tab rather than of a user who never came.
TEST(OAuthLoopback, AWrongStateAloneEndsAtTheTimeOutAsABadState) {
  const auto port = free_port();
  const auto start = Clock::now();
  auto result = listen_async(port, 1);
  EXPECT_EQ(round_trip(port, request_for("?code=c&state=forged")), page_response(oauth::kFailurePage));
  EXPECT_EQ(outcome(result.get()), "error:oauth_bad_state");
  EXPECT_GE(Clock::now() - start, 950ms);
}

// Connections are read side by side: idle ones hold nothing up, and each is answered 204 once its
// second is up.
TEST(OAuthLoopback, IdleConnectionsDoNotDelayTheRedirect) {
  const auto port = free_port();
  auto result = listen_async(port);
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<Client>(port));
  const auto start = Clock::now();
  EXPECT_EQ(round_trip(port, request_for("?code=c&state=" + kState)), page_response(oauth::kSuccessPage));
  ASSERT_EQ(result.wait_for(2s - (Clock::now() - start)), std::future_status::ready);
  EXPECT_EQ(outcome(result.get()), "code:c");
  EXPECT_LT(Clock::now() - start, 2s);
}

// Another program on this computer holding `count` connections that send nothing: each one the
// listener closes is opened again at once, so the listener stays as full as that program can keep
// it. Bounded in reconnections; stops with the test.
class Squatter {
 public:
  Squatter(std::uint16_t port, std::size_t count) : port_(port) {
    for (std::size_t i = 0; i < count; ++i) fds_.push_back(connect_to(port_));
    thread_ = std::thread([this] { run(); });
  }
  ~Squatter() {
    stop_ = true;
    thread_.join();
    for (const int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  std::size_t reopened() const { return reopened_; }

 private:
  static int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
  }
  void run() {
    while (!stop_ && reopened_ < 50'000) {
      std::vector<pollfd> polled;
      for (const int fd : fds_) polled.push_back({fd, POLLIN, 0});
      if (::poll(polled.data(), polled.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < fds_.size(); ++i) {
        if (fds_[i] < 0 || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ::close(fds_[i]);
        fds_[i] = connect_to(port_);
        ++reopened_;
      }
    }
  }

  std::uint16_t port_;
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> reopened_{0};
  std::thread thread_;
};

// Silent connections kept at the listener's limit make room for the browser: the oldest that has
// sent nothing is dropped, and the redirect is read and taken long before the listener's time-out.
TEST(OAuthLoopback, AListenerKeptFullOfSilentConnectionsStillTakesTheRedirect) {
  const auto port = free_port();
  auto result = listen_async(port, 60);
  EXPECT_EQ(round_trip(port, request_for("favicon.ico")), kNoContent) << "bound";
  Squatter squatter(port, 64);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round < 2) {
      // A wrong state is answered and leaves the listener waiting: the redirect can be tried again.
      EXPECT_EQ(round_trip(port, request_for("?code=c&state=other")), page_response(oauth::kFailurePage));
    } else {
      EXPECT_EQ(round_trip(port, request_for("?code=c&state=" + kState)), page_response(oauth::kSuccessPage));
    }
  }
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(outcome(result.get()), "code:c");
}

// "localhost" in a redirect may reach ::1 first: another program must not be able to listen there
// and receive the code.
TEST(OAuthLoopback, TheIpv6LoopbackIsHeldToo) {
  if (!has_ipv6_loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  {
    const auto port = free_port();
    auto result = listen_async(port);
    Client(port).send("");  // the listener has bound
    const int other = ::socket(AF_INET6, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(other, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 a = loopback_v6(port);
    EXPECT_NE(::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(errno, EADDRINUSE);
    ::close(other);
    Client browser(port, true);
    browser.send(request_for("?code=via6&state=" + kState));
    EXPECT_EQ(browser.read_all(), page_response(oauth::kSuccessPage));
    EXPECT_EQ(outcome(result.get()), "code:via6");
  }
  {
    // Taken first by another program, the port is busy: the sign-in stops before the browser opens.
    const auto port = free_port();
    const int other = ::socket(AF_INET6, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(other, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 a = loopback_v6(port);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    const auto result = oauth::listen_loopback(kState, 30, {port, nullptr});
    EXPECT_EQ(outcome(result), "error:oauth_port_busy:Address already in use");
    ::close(other);
  }
}

TEST(OAuthLoopback, PagesAreOneLineOfFrenchHtml) {
  EXPECT_EQ(oauth::kSuccessPage,
            "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Mirabou</title></head><body "
            "style=\"font-family:system-ui,sans-serif;text-align:center;padding-top:3rem;color:#1f2937\"><h2>✅ "
            "Connexion réussie</h2><p>Vous pouvez fermer cet onglet et revenir à Mirabou.</p></body></html>");
  EXPECT_EQ(oauth::kFailurePage,
            "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Mirabou</title></head><body "
            "style=\"font-family:system-ui,sans-serif;text-align:center;padding-top:3rem;color:#b91c1c\"><h2>Connexion "
            "interrompue</h2><p>Vous pouvez fermer cet onglet et réessayer depuis Mirabou.</p></body></html>");
}

// Clients that send nothing, or a byte now and then, get a second in all, then a 204; the
// listener goes on and still takes the real answer.
TEST(OAuthLoopback, SlowClientsAreCutAfterOneSecond) {
  for (const bool drip : {false, true}) {
    SCOPED_TRACE(drip ? "a byte every 300 ms" : "silent");
    const auto port = free_port();
    auto result = listen_async(port);
    Client slow(port);
    const auto start = Clock::now();
    std::atomic<bool> stop{false};
    std::thread dripping;
    if (drip)
      dripping = std::thread([&] {
        while (!stop) {
          slow.send("a");
          std::this_thread::sleep_for(300ms);
        }
      });
    const std::string answer = slow.read_all();
    const auto took = Clock::now() - start;
    stop = true;
    if (dripping.joinable()) dripping.join();
    EXPECT_EQ(answer, kNoContent);
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 2000ms);
    EXPECT_EQ(round_trip(port, request_for("?code=c&state=" + kState)), page_response(oauth::kSuccessPage));
    EXPECT_EQ(outcome(result.get()), "code:c");
  }
}

TEST(OAuthLoopback, ZeroSecondsListensForOne) {
  const auto start = Clock::now();
  EXPECT_EQ(outcome(oauth::listen_loopback(kState, 0, {free_port(), nullptr})), "error:oauth_timeout");
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 950ms);
  EXPECT_LT(took, 2500ms);
}

// A newer sign-in takes the port over within a poll, whatever the older one's time-out, even
// the largest the command accepts.
TEST(OAuthLoopback, ANewerCallSupersedesTheListener) {
  for (const std::uint64_t timeout : {std::uint64_t{180}, std::numeric_limits<std::uint64_t>::max()}) {
    SCOPED_TRACE(timeout);
    const auto port = free_port();
    auto older = listen_async(port, timeout);
    {
      Client probe(port);  // the older one has bound
      probe.send(request_for("favicon.ico"));
      EXPECT_EQ(probe.read_all(), kNoContent);
    }
    const auto start = Clock::now();
    auto newer = listen_async(port);
    ASSERT_EQ(older.wait_for(2s), std::future_status::ready);
    // One poll is 120 ms; the margin is for a loaded machine. Without the hand-over the older call
    // would hold on for its whole time-out, and the newer one give up after 6 s.
    EXPECT_LT(Clock::now() - start, 1500ms);
    EXPECT_EQ(outcome(older.get()), "error:oauth_superseded");
    EXPECT_EQ(round_trip(port, request_for("?code=new&state=" + kState)), page_response(oauth::kSuccessPage));
    EXPECT_EQ(outcome(newer.get()), "code:new");
  }
}

TEST(OAuthLoopback, APortHeldElsewhereIsBusyAtOnce) {
  std::uint16_t port = 0;
  const int holder = bound_socket(port);
  ASSERT_EQ(::listen(holder, 1), 0);
  const auto start = Clock::now();
  const auto result = oauth::listen_loopback(kState, 30, {port, nullptr});
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "oauth_port_busy:Address already in use");
  ::close(holder);
}

// The first sign-in's connection lingers in TIME_WAIT on the listener's side; the next one must
// bind all the same.
TEST(OAuthLoopback, TwoSignInsBackToBackBothBind) {
  const auto port = free_port();
  for (const char* code : {"first", "second"}) {
    auto result = listen_async(port);
    round_trip(port, request_for(std::string("?code=") + code + "&state=" + kState));
    EXPECT_EQ(outcome(result.get()), std::string("code:") + code);
  }
}

TEST(OAuthLoopback, AFailureInsideTheListenerReleasesThePort) {
  const auto port = free_port();
  auto failing = listen_async(port, 30, [] { throw std::runtime_error("injected"); });
  EXPECT_THROW(failing.get(), std::runtime_error);
  const auto start = Clock::now();
  auto next = listen_async(port);
  EXPECT_EQ(round_trip(port, request_for("?code=c&state=" + kState)), page_response(oauth::kSuccessPage));
  EXPECT_EQ(outcome(next.get()), "code:c");
  EXPECT_LT(Clock::now() - start, 3s);  // not the 6 s wait for a port never released
}

}  // namespace
}  // namespace mb
