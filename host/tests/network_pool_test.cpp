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
#include <cstdlib>
#include <thread>
#include <vector>

#include "email/email_commands.hpp"
#include "framework/command_registry.hpp"
#include "framework/invoke.hpp"
#include "host_services.hpp"

namespace mb {
namespace {

// Accepts connections on loopback and feeds each "2", "2", "0"… one byte every 200 ms.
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

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      feeders_.emplace_back([this, fd] {
        for (int i = 0; !stop_; ++i) {
          const char byte = i < 2 ? '2' : '0';
          if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
          for (int slept = 0; slept < 200 && !stop_; slept += 20) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fd);
      });
    }
  }
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> feeders_;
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
  auto answers = std::make_shared<std::vector<std::string>>();
  const gint64 started = g_get_monotonic_time();
  for (int i = 0; i < kTests; ++i) {
    Call call;
    call.name = "smtp_test";
    call.args = {{"payload", {{"smtpHost", "127.0.0.1"}, {"smtpPort", server.port}, {"security", "starttls"}, {"username", "u"}}}};
    call.reply = ReplyOnce([answers](ojson v) { answers->push_back(v.dump()); },
                           [answers](std::string e) { answers->push_back(e); });
    invoker.dispatch(std::move(call));
  }
  // Let every test connect and start waiting on the server.
  while (g_get_monotonic_time() - started < 400'000) g_main_context_iteration(nullptr, FALSE);

  auto exists = std::make_shared<std::optional<ojson>>();
  Call probe;
  probe.name = "plugin:fs|exists";
  probe.args = {{"path", (services.dirs.local / "x").string()}};
  probe.reply = ReplyOnce([exists](ojson v) { *exists = std::move(v); }, [exists](std::string e) { *exists = ojson(e); });
  const gint64 asked = g_get_monotonic_time();
  invoker.dispatch(std::move(probe));
  while (!*exists && g_get_monotonic_time() - asked < 5'000'000) g_main_context_iteration(nullptr, FALSE);
  EXPECT_LT(g_get_monotonic_time() - asked, 100'000) << "the file command waited behind the mail tests";
  EXPECT_EQ(*exists, ojson(false));

  while (answers->size() < kTests && g_get_monotonic_time() - started < 20'000'000) g_main_context_iteration(nullptr, FALSE);
  ASSERT_EQ(answers->size(), static_cast<std::size_t>(kTests)) << "a trickled test was never ended";
  // Two rounds on the small network pool, each ended by the 2-second deadline.
  EXPECT_LT(g_get_monotonic_time() - started, 6'000'000);
  for (const auto& a : *answers) EXPECT_EQ(a.rfind("network error: ", 0), 0u) << a;
  fs::remove_all(home);
}

}  // namespace
}  // namespace mb
