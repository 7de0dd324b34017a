// A mail server that sends one byte at a time, never finishing a reply: every SMTP command ends by
// its overall deadline, and the file commands keep answering at once meanwhile.
#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "email/email_commands.hpp"
#include "framework/commands/command_registry.hpp"
#include "framework/commands/invoke.hpp"
#include "host_services.hpp"

namespace mb {
namespace {

// Accepts connections on loopback and feeds each "2", "2", "0"… one byte every 200 ms, never a
// whole reply. It notes how long each connection lived until the client let it go, so the
// deadline is read on the connections themselves rather than on the whole run, which a busy
// machine stretches by how long the pool's threads wait for a processor.
class TricklingServer {
 public:
  TricklingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~TricklingServer() {
    stop_ = true;
    acceptor_.join();
    for (auto& t : feeders_) t.join();
    ::close(listener_);
  }
  int port = 0;

  int accepted() const { return accepted_; }
  // How long each connection the client closed had lived, in microseconds.
  std::vector<gint64> lifetimes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lifetimes_;
  }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      feeders_.emplace_back([this, fd] { feed(fd); });
    }
  }

  void feed(int fd) {
    const gint64 opened = g_get_monotonic_time();
    for (int i = 0; !stop_; ++i) {
      const char byte = i < 2 ? '2' : '0';
      if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
      // The pause between bytes, cut short when the client hangs up (it never sends anything).
      bool closed = false;
      for (int waited = 0; waited < 200 && !stop_ && !closed; waited += 20) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        char c;
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t got = ::recv(fd, &c, 1, MSG_DONTWAIT);
        closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
      }
      if (closed) {
        std::lock_guard<std::mutex> lock(mutex_);
        lifetimes_.push_back(g_get_monotonic_time() - opened);
        break;
      }
    }
    ::close(fd);
  }

  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::vector<std::thread> feeders_;
  mutable std::mutex mutex_;
  std::vector<gint64> lifetimes_;
};

TEST(NetworkWork, ATricklingServerIsEndedByTheDeadlineWhileFileCommandsAnswer) {
  ::setenv("MB_TEST_SMTP_TIME_LIMIT_MS", "2000", 1);
  ::setenv("MB_TEST_SMTP_IO_TIMEOUT_MS", "1500", 1);  // longer than the server's pace
  char tmpl[] = "/tmp/mb-network-XXXXXX";
  const fs::path home = *normalize_path(mkdtemp(tmpl));
  HostServices services;
  services.dirs.home = home;
  services.dirs.local = home / "data/app";
  services.dirs.roaming = home / "config/app";
  CommandRegistry commands;
  register_plugins(commands, services);
  commands.add(email::commands(
      [] {
        SecretText pw(2);
        pw.data()[0] = 'p', pw.data()[1] = 'w';
        return pw;
      },
      services.scopes));
  Invoker invoker(commands);
  TricklingServer server;

  constexpr int kTests = 8;
  constexpr int kPool = 4;  // the network pool's threads: the first round of tests
  constexpr gint64 kLimit = 2'000'000;
  auto answers = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < kTests; ++i) {
    Call call;
    call.name = "smtp_test";
    call.args = {{"payload", {{"smtpHost", "127.0.0.1"}, {"smtpPort", server.port}, {"security", "starttls"}, {"username", "u"}}}};
    call.reply = ReplyOnce([answers](ojson v) { answers->push_back(v.dump()); },
                           [answers](Failure f) { answers->push_back(std::string(kind_name(f.kind)) + ": " + f.detail); });
    invoker.dispatch(std::move(call));
  }
  // The bounds below only end a test that will not pass; nothing waits on them when it does.
  const auto wait_until = [](const std::function<bool()>& done, gint64 bound) {
    const gint64 since = g_get_monotonic_time();
    while (!done() && g_get_monotonic_time() - since < bound) g_main_context_iteration(nullptr, FALSE);
    return done();
  };
  // Every thread of the pool is held by a test waiting on the server.
  ASSERT_TRUE(wait_until([&] { return server.accepted() >= kPool; }, 60'000'000)) << server.accepted() << " connected";

  // A file command asked now is answered while every mail test still waits: none can end before
  // its deadline, which the server's bytes keep from coming any sooner.
  auto exists = std::make_shared<std::optional<ojson>>();
  auto answered_meanwhile = std::make_shared<std::size_t>(0);
  Call probe;
  probe.name = "plugin:fs|exists";
  probe.args = {{"path", (services.dirs.local / "x").string()}};
  probe.reply = ReplyOnce(
      [exists, answers, answered_meanwhile](ojson v) {
        *answered_meanwhile = answers->size();
        *exists = std::move(v);
      },
      [exists](std::string e) { *exists = ojson(e); });
  invoker.dispatch(std::move(probe));
  ASSERT_TRUE(wait_until([&] { return exists->has_value(); }, 60'000'000)) << "the file command was never answered";
  EXPECT_EQ(*exists, ojson(false));
  EXPECT_EQ(*answered_meanwhile, 0u) << "the file command waited behind the mail tests";

  ASSERT_TRUE(wait_until([&] { return answers->size() >= kTests; }, 120'000'000)) << "a trickled test was never ended";
  for (const auto& a : *answers) EXPECT_EQ(a.rfind("timeout: network error: ", 0), 0u) << a;
  // Each connection was let go by the 2-second deadline, read by the server: without it the
  // trickle, one byte well within each read's time-out, would hold the connection until the
  // server stops. The room above the deadline is for a busy machine's scheduling.
  ASSERT_TRUE(wait_until([&] { return server.lifetimes().size() >= kTests; }, 60'000'000));
  for (const gint64 lived : server.lifetimes()) EXPECT_LT(lived, kLimit + 3'000'000);
  fs::remove_all(home);
}

}  // namespace
}  // namespace mb
