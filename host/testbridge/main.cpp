// Test bridge: the interface served over loopback HTTP to a test browser, with every call going
// through the same dispatch and grant checks as the window. Built for tests only.
#include "build_settings.hpp"
#include <glib.h>
#include <httplib.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <filesystem>
#include <thread>

#include "db/backup_archive.hpp"
#include "db/restore.hpp"
#include "framework/web/assets.hpp"
#include "framework/commands/context.hpp"
#include "framework/web/download_names.hpp"
#include "framework/commands/invoke.hpp"
#include "framework/platform/main_loop.hpp"
#include "framework/web/page_scripts.hpp"
#include "framework/web/photo_route.hpp"
#include "framework/platform/random_token.hpp"
#include "framework/platform/files.hpp"
#include "framework/platform/gref.hpp"
#include "framework/web/security_policy.hpp"
#include "host_services.hpp"
#include "plugins/fs.hpp"
#include "testbridge/test_endpoints.hpp"


namespace mb::testbridge_embedded {
std::string_view script(std::string_view name);
}

namespace {

using namespace mb;

constexpr const char* kCookie = "mb_bridge";

bool same_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string cookie_value(const httplib::Request& req) {
  const std::string cookies = req.get_header_value("Cookie");
  const std::string key = std::string(kCookie) + "=";
  size_t pos = 0;
  while ((pos = cookies.find(key, pos)) != std::string::npos) {
    if (pos == 0 || cookies[pos - 1] == ' ' || cookies[pos - 1] == ';') {
      size_t end = cookies.find(';', pos);
      return cookies.substr(pos + key.size(), end == std::string::npos ? std::string::npos : end - pos - key.size());
    }
    pos += key.size();
  }
  return {};
}

// A call must come from the bridge's own page, or from a test holding the token itself. The cookie
// alone proves nothing: a page on another loopback port is the same site, so the browser sends it
// along with a "no-cors" request. Such a request can carry neither the content type asked for here
// (JSON for calls, raw bytes for downloads) nor our origin.
bool request_allowed(const httplib::Request& req, const std::string& own_origin, const char* content_type) {
  std::string type = req.get_header_value("Content-Type");
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  if (g_ascii_strcasecmp(type.c_str(), content_type) != 0) return false;
  if (req.has_header("Origin")) return req.get_header_value("Origin") == own_origin;
  if (req.has_header("Sec-Fetch-Site")) return req.get_header_value("Sec-Fetch-Site") == "same-origin";
  return req.has_header("X-Bridge-Token");
}

// Inserts the page scripts before anything else of the entry page runs.
std::string inject_scripts(std::string html) {
  const std::string tag = "<script src=\"/__bridge/page-scripts.js\"></script>";
  auto head = html.find("<head>");
  if (head == std::string::npos) return tag + html;
  return html.insert(head + 6, tag);
}

// The server compresses a body set whole for a client that accepts it; a provider of known length
// is sent as it is.
void send_as_is(httplib::Response& res, std::string text, const std::string& mime) {
  auto body = std::make_shared<std::string>(std::move(text));
  res.set_content_provider(body->size(), mime, [body](size_t offset, size_t length, httplib::DataSink& sink) {
    return sink.write(body->data() + offset, length);
  });
}

std::string run_call(const Invoker& invoker, Call call) {
  auto answer = std::make_shared<std::promise<std::string>>();
  call.reply = text_reply([answer](std::string text) { answer->set_value(std::move(text)); });
  auto future = answer->get_future();
  post_main([&invoker, call = std::move(call)]() mutable { invoker.dispatch(std::move(call)); });
  return future.get();
}

// A pause asked for by a test: "<what>:<flag file>" in the variable `name`.
struct PauseSpec {
  std::string what;
  std::string flag;
};

std::optional<PauseSpec> pause_spec(const char* name) {
  const char* spec = std::getenv(name);
  if (!spec || !*spec) return std::nullopt;
  const std::string text = spec;
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return PauseSpec{text.substr(0, colon), text.substr(colon + 1)};
}

// Creates the flag file, so the test knows the pause point is reached, and never returns.
[[noreturn]] void pause_for_good(const std::string& flag) {
  if (FILE* f = std::fopen(flag.c_str(), "w")) std::fclose(f);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

// MIRABOU_TEST_RESTORE_PAUSE="<step>:<flag file>": the restore stops for good before that step,
// so a test can kill the process there.
void install_restore_pause() {
  auto spec = pause_spec("MIRABOU_TEST_RESTORE_PAUSE");
  if (!spec) return;
  mb::set_restore_step_observer([spec = *spec](std::string_view now) {
    if (now == spec.what) pause_for_good(spec.flag);
  });
}

// MIRABOU_TEST_WRITE_PAUSE="<file name>:<flag file>": a whole-file write to a file of that name
// stops for good once its bytes are synced under the temporary name, before the rename, so a test
// can kill the process mid-write.
void install_write_pause() {
  auto spec = pause_spec("MIRABOU_TEST_WRITE_PAUSE");
  if (!spec) return;
  mb::set_replace_observer([spec = *spec](const std::filesystem::path& target) {
    if (target.filename() == spec.what) pause_for_good(spec.flag);
  });
}

// MIRABOU_TEST_BACKUP_PAUSE="<photos written>:<flag file>": a backup stops for good once that
// many photos are in the archive, so a test can kill the process while the archive is streamed.
void install_backup_pause() {
  auto spec = pause_spec("MIRABOU_TEST_BACKUP_PAUSE");
  if (!spec) return;
  const std::size_t after = std::stoul(spec->what);
  mb::set_backup_progress_observer([after, flag = spec->flag](std::string_view step, std::size_t done, std::size_t) {
    if (step == "photos" && done == after) pause_for_good(flag);
  });
}

// MIRABOU_TEST_BACKUP_HOLD="<photos written>:<release file>": a backup waits once that many photos
// are in the archive until the release file exists, so a test sees its progress whatever the
// machine's speed.
void install_backup_hold() {
  auto spec = pause_spec("MIRABOU_TEST_BACKUP_HOLD");
  if (!spec) return;
  const std::size_t after = std::stoul(spec->what);
  mb::set_backup_progress_observer([after, release = spec->flag](std::string_view step, std::size_t done, std::size_t) {
    if (step != "photos" || done != after) return;
    while (!std::filesystem::exists(release)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
}

int main() {
  try {
    install_restore_pause();
    install_write_pause();
    install_backup_pause();
    install_backup_hold();
    HostServices services{AppDirs::from_environment(MB_APP_ID), migration_list()};
    CommandRegistry commands;
    TestBackends backends = install_test_backends(services);
    register_plugins(commands, services);
    register_program_commands(commands, services);
    AppContext ctx = build_context_on_thread();
    std::vector<std::string> extra;
    if (const char* origin = std::getenv("MIRABOU_TEST_CONNECT_SRC"); origin && *origin) extra.emplace_back(origin);
    // The cloud hosts as the tests set them (the build's own ones are already in the policy).
    for (auto& origin : oauth::fetched_origins(services.cloud)) extra.push_back(origin);
    // Tests put their local update server in the maker's place; the program itself has no override.
    if (const char* maker = std::getenv("MIRABOU_TEST_MAKER_ORIGIN"); maker && *maker) {
      ctx.maker_origin = maker;
      extra.emplace_back(maker);
    }
    const std::string policy = security_policy(extra);
    Invoker invoker(commands);
    const std::string token = random_token();

    httplib::Server server;
    // Answers go out in several writes: without this, each call waits out the client's delayed ACK.
    server.set_tcp_nodelay(true);
    // A client reuses an idle connection until a second before the advertised keep-alive time.
    // A test that keeps its event loop busy longer than that (a large deep comparison on a loaded
    // machine) finds the connection closed under its next call; one minute leaves no such race.
    server.set_keep_alive_timeout(60);
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/__bridge/login") {
        if (!same_secret(req.get_param_value("token"), token)) {
          res.status = 403;
          return httplib::Server::HandlerResponse::Handled;
        }
        res.set_header("Set-Cookie", std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
        res.set_redirect("/");
        return httplib::Server::HandlerResponse::Handled;
      }
      const std::string presented =
          req.has_header("X-Bridge-Token") ? req.get_header_value("X-Bridge-Token") : cookie_value(req);
      if (!same_secret(presented, token)) {
        res.status = 403;
        res.set_content("missing or wrong bridge token", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/__bridge/page-scripts.js", [&ctx](const httplib::Request&, httplib::Response& res) {
      // The transport stays a script of its own: the interface's unit tests load it as it is.
      const std::string bridge_scripts = std::string(mb::testbridge_embedded::script("ipc_bridge.js")) + "\n" +
                                         std::string(mb::testbridge_embedded::script("downloads.js"));
      res.set_content(page_scripts(bridge_scripts, ctx.maker_origin), "text/javascript");
    });

    std::string own_origin;  // known once the port is bound
    server.Post("/__bridge/invoke", [&](const httplib::Request& req, httplib::Response& res) {
      if (!request_allowed(req, own_origin, "application/json")) {
        res.status = 403;
        res.set_content("bridge refused the call", "text/plain");
        return;
      }
      Call call;
      try {
        call = call_from_message(req.body);
      } catch (const CommandError& e) {
        res.set_content(err_envelope(e.failure()), "application/json");
        return;
      } catch (const std::exception&) {
        res.status = 400;
        res.set_content("malformed call", "text/plain");
        return;
      }
      // Not compressed: the window's bridge hands answers over in memory, and compressing a
      // large answer (a photo's data URL) would cost the tests' calls seconds the program never spends.
      send_as_is(res, run_call(invoker, std::move(call)), "application/json");
    });

    // The window saves what the page hands over as a download (a Blob link) into the downloads
    // folder; the test browser's page script sends it here, so that tests see the program's saving.
    server.Post("/__bridge/download", [&](const httplib::Request& req, httplib::Response& res) {
      if (!request_allowed(req, own_origin, "application/octet-stream")) {
        res.status = 403;
        res.set_content("bridge refused the download", "text/plain");
        return;
      }
      const GOwned<char> name(g_uri_unescape_string(req.get_header_value("X-Download-Name").c_str(), nullptr));
      try {
        const auto saved = save_download(services.dirs.downloads, name ? name.get() : "", req.body);
        res.set_content(json{{"path", saved.string()}}.dump(), "application/json");
      } catch (const std::exception& e) {
        std::cerr << "[download] " << e.what() << "\n";
        res.status = 500;
        res.set_content(e.what(), "text/plain");
      }
    });

    // The window's photo route, with the same check (the path arrives already decoded).
    server.Get(std::string(kPhotoRoutePrefix) + "(.*)", [&](const httplib::Request& req, httplib::Response& res) {
      auto picture = photo_route_picture(req.matches[1].str(), *services.scopes);
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("Content-Security-Policy", kPhotoRoutePolicy);
      if (!picture) {
        res.status = kPhotoRouteRefused;
        res.set_content("forbidden path", "text/plain");
        return;
      }
      res.set_content(std::move(picture->bytes), picture->mime);
    });

    install_test_endpoints(server, backends, commands);

    server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
      auto asset = find_asset(req.path);
      if (!asset) {
        res.status = 404;
        res.set_content("asset not found", "text/plain");
        return;
      }
      res.set_header("X-Content-Type-Options", "nosniff");
      if (asset->mime == "text/html") {
        res.set_header("Content-Security-Policy", policy);
        res.set_content(inject_scripts(std::move(asset->body)), "text/html");
      } else {
        // Sent as they are: the server would otherwise compress the bundle again for every
        // request, which costs seconds.
        send_as_is(res, std::move(asset->body), asset->mime);
      }
    });

    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot bind the test bridge");
    own_origin = "http://127.0.0.1:" + std::to_string(port);
    std::printf("MIRABOU_BRIDGE http://127.0.0.1:%d %s\n", port, token.c_str());
    std::fflush(stdout);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread http([&] {
      server.listen_after_bind();
      post_main([loop] { g_main_loop_quit(loop); });
    });
    g_main_loop_run(loop);
    server.stop();
    http.join();
    g_main_loop_unref(loop);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
