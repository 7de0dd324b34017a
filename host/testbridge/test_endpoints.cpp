#include "testbridge/test_endpoints.hpp"

#include <cstdlib>
#include <deque>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "ai/ai_proxy.hpp"
#include "plugins/dialog.hpp"
#include "plugins/opener.hpp"
#include "oauth/cloud_settings.hpp"
#include "weather/weather_commands.hpp"

namespace mb {

namespace {

json filters_json(const std::vector<FileFilter>& filters) {
  json out = json::array();
  for (const auto& f : filters) out.push_back({{"name", f.name}, {"extensions", f.extensions}});
  return out;
}

json or_null(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

// The tests' stand-in for the AI service, with the authority to trust: MIRABOU_TEST_AI_URL (its
// address) and MIRABOU_TEST_AI_CA (its authority, a PEM file). Nothing when none is named.
std::optional<ai::AiService> ai_stand_in() {
  const char* url = std::getenv("MIRABOU_TEST_AI_URL");
  if (!url || !*url) return std::nullopt;
  std::string pem;
  if (const char* ca = std::getenv("MIRABOU_TEST_AI_CA"); ca && *ca) {
    std::ifstream file(ca);
    std::ostringstream text;
    text << file.rdbuf();
    pem = text.str();
  }
  return ai::AiService{url, pem};
}

// The weather's addresses with the tests' stand-in: MIRABOU_TEST_GEOCODER_URL and
// MIRABOU_TEST_FORECAST_URL replace the build's addresses, each on its own.
weather::WeatherServices weather_stand_in(weather::WeatherServices services) {
  if (const char* geocoder = std::getenv("MIRABOU_TEST_GEOCODER_URL"); geocoder && *geocoder) services.geocoder = geocoder;
  if (const char* forecast = std::getenv("MIRABOU_TEST_FORECAST_URL"); forecast && *forecast) services.forecast = forecast;
  return services;
}

// The cloud settings with the tests' stand-in: MIRABOU_TEST_CLOUD, a JSON object with any of the
// keys of the "cloud_settings" answer (the loopback port included, so suites can run side by side).
oauth::CloudSettings cloud_stand_in(oauth::CloudSettings settings) {
  const char* overrides = std::getenv("MIRABOU_TEST_CLOUD");
  if (!overrides || !*overrides) return settings;
  return oauth::with_overrides(std::move(settings), json::parse(overrides));
}

}  // namespace

// Endpoints run on the HTTP threads, the backends on the main loop: everything shared is locked.
class ScriptedDialogs : public DialogBackend {
 public:
  void open(const OpenDialogRequest& r, Picked done) override {
    record({{"kind", "open"}, {"title", r.title}, {"defaultPath", or_null(r.default_path)},
            {"filters", filters_json(r.filters)}, {"directory", r.directory}, {"multiple", r.multiple},
            {"recursive", r.recursive}});
    auto answer = next(opens_);
    if (!answer) return done(std::nullopt, "no scripted answer for the open dialog");
    if (answer->is_null()) return done(std::nullopt, std::nullopt);
    if (answer->is_string()) return done(std::vector<std::string>{answer->get<std::string>()}, std::nullopt);
    done(answer->get<std::vector<std::string>>(), std::nullopt);
  }

  void save(const SaveDialogRequest& r, Saved done) override {
    record({{"kind", "save"}, {"title", r.title}, {"defaultPath", or_null(r.default_path)},
            {"filters", filters_json(r.filters)}});
    auto answer = next(saves_);
    if (!answer) return done(std::nullopt, "no scripted answer for the save dialog");
    if (answer->is_null()) return done(std::nullopt, std::nullopt);
    done(answer->get<std::string>(), std::nullopt);
  }

  void message(const MessageRequest& r, Answered done) override {
    record({{"kind", "message"}, {"title", r.title}, {"message", r.message}, {"level", r.kind},
            {"buttons", r.buttons == MessageButtons::OkCancel ? "OkCancel" : "Ok"}});
    auto answer = next(messages_);
    done(!answer || *answer == "Ok", std::nullopt);
  }

  // Throws on an answer of the wrong form, so a test learns at once that its script is wrong.
  void queue(const json& item) {
    std::lock_guard lock(mutex_);
    if (item.contains("open")) {
      const json& a = item.at("open");
      if (!(a.is_null() || a.is_string() || (a.is_array() && a.get<std::vector<std::string>>().size() == a.size())))
        throw std::invalid_argument("open: null, a path or a list of paths");
      opens_.push_back(a);
    } else if (item.contains("save")) {
      if (!(item.at("save").is_null() || item.at("save").is_string())) throw std::invalid_argument("save: null or a path");
      saves_.push_back(item.at("save"));
    } else if (item.contains("message")) {
      if (item.at("message") != "Ok" && item.at("message") != "Cancel")
        throw std::invalid_argument("message: \"Ok\" or \"Cancel\"");
      messages_.push_back(item.at("message"));
    } else {
      throw std::invalid_argument("expected an open, save or message answer");
    }
  }

  json shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  std::optional<json> next(std::deque<json>& q) {
    std::lock_guard lock(mutex_);
    if (q.empty()) return std::nullopt;
    json a = std::move(q.front());
    q.pop_front();
    return a;
  }
  void record(json request) {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(request));
  }

  mutable std::mutex mutex_;
  std::deque<json> opens_, saves_, messages_;
  json shown_ = json::array();
};

class RecordingOpener : public OpenerBackend {
 public:
  void open_url(const std::string& url, Done done) override {
    record("open_url", url);
    done(std::nullopt);
  }
  void open_path(const fs::path& path, Done done) override {
    record("open_path", path.string());
    done(std::nullopt);
  }
  void reveal(const std::vector<fs::path>& paths, Done done) override {
    for (const auto& p : paths) record("reveal_item_in_dir", p.string());
    done(std::nullopt);
  }
  json calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(const char* command, const std::string& target) {
    std::lock_guard lock(mutex_);
    calls_.push_back({{"command", command}, {"target", target}});
  }
  mutable std::mutex mutex_;
  json calls_ = json::array();
};

TestBackends install_test_backends(HostServices& services) {
  TestBackends b{std::make_shared<ScriptedDialogs>(), std::make_shared<RecordingOpener>()};
  services.dialogs = b.dialogs;
  services.opener = b.opener;
  if (auto stand_in = ai_stand_in()) services.ai = *stand_in;
  services.weather = weather_stand_in(services.weather);
  services.cloud = cloud_stand_in(services.cloud);
  // Secrets under a service name of this data folder: bridges running side by side keep apart,
  // and a bridge restarted on the same folders finds its entries again.
  services.keyring.service =
      "mira-bou-test-" + std::to_string(std::hash<std::string>{}(services.dirs.roaming.string()));
  return b;
}

void install_test_endpoints(httplib::Server& server, TestBackends& backends, const CommandRegistry& commands) {
  server.Post("/__bridge/test/dialog", [&backends](const httplib::Request& req, httplib::Response& res) {
    try {
      const json body = json::parse(req.body);
      if (body.is_array()) {
        for (const auto& item : body) backends.dialogs->queue(item);
      } else {
        backends.dialogs->queue(body);
      }
      res.set_content("{}", "application/json");
    } catch (const std::exception& e) {
      res.status = 400;
      res.set_content(e.what(), "text/plain");
    }
  });
  server.Get("/__bridge/test/dialog", [&backends](const httplib::Request&, httplib::Response& res) {
    res.set_content(backends.dialogs->shown().dump(), "application/json");
  });
  server.Get("/__bridge/test/opened", [&backends](const httplib::Request&, httplib::Response& res) {
    res.set_content(backends.opener->calls().dump(), "application/json");
  });
  // The interface's tests compare this list with their command map, so the two cannot drift apart.
  server.Get("/__bridge/test/commands", [&commands](const httplib::Request&, httplib::Response& res) {
    json listing = json::object();
    for (const auto& name : commands.names()) {
      json keys = json::array();
      for (const auto& spec : commands.find(name)->args) keys.push_back(spec.key);
      listing[name] = std::move(keys);
    }
    res.set_content(listing.dump(), "application/json");
  });
}

}  // namespace mb
