// The AI service stand-in as a process, for the interface's tests:
//   mb-fake-ai-service <token> <folder>
// writes its authority to <folder>/ai-ca.pem and prints
//   MIRABOU_FAKE_AI <service address> <control address> <authority file>
// The control address (plain HTTP on loopback) takes POST /script (one answer or a list),
// GET /requests and POST /reset.
#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "fake_ai_service.hpp"

using nlohmann::json;
using mb::fakes::ScriptedAnswer;

namespace {

// Fields missing from the JSON keep the defaults of ScriptedAnswer. "chat" builds the body first,
// so a "body" given as well replaces it.
ScriptedAnswer answer_from(const json& j) {
  ScriptedAnswer a = j.contains("chat") ? mb::fakes::chat_answer(j.at("chat").get<std::string>()) : ScriptedAnswer{};
  if (j.contains("status")) a.status = j.at("status").get<int>();
  // A string is sent as it is, without quotes; any other JSON value is sent as its serialized
  // text.
  if (j.contains("body")) a.body = j.at("body").is_string() ? j.at("body").get<std::string>() : j.at("body").dump();
  a.content_type = j.value("contentType", a.content_type);
  a.delay = std::chrono::milliseconds(j.value("delayMs", 0));
  a.location = j.value("location", "");
  // A missing or unknown mode leaves the answer Normal.
  const std::string mode = j.value("mode", "");
  if (mode == "truncated") a.mode = ScriptedAnswer::Mode::Truncated;
  if (mode == "hang") a.mode = ScriptedAnswer::Mode::Hang;
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mb-fake-ai-service <token> <folder>\n";
    return 2;
  }
  try {
    // Declared before the control server, whose handlers refer to it, so it is destroyed after
    // them.
    mb::fakes::FakeAiService service(argv[1]);
    const std::string ca_path = std::string(argv[2]) + "/ai-ca.pem";
    // The temporary stream closes at the end of this statement, so the file is written before its
    // path is printed.
    std::ofstream(ca_path) << service.ca_pem();

    httplib::Server control;
    control.Post("/script", [&](const httplib::Request& req, httplib::Response& res) {
      const json j = json::parse(req.body);
      // A list is queued in its own order, one answer for each later request.
      if (j.is_array()) {
        for (const auto& item : j) service.script(answer_from(item));
      } else {
        service.script(answer_from(j));
      }
      res.status = 204;
    });
    control.Get("/requests", [&](const httplib::Request&, httplib::Response& res) {
      json out = json::array();
      for (const auto& r : service.requests()) {
        json headers = json::object();
        // Repeated header names collapse here, the last value winning.
        for (const auto& [name, value] : r.headers) headers[name] = value;
        out.push_back({{"method", r.method}, {"path", r.path}, {"headers", headers}, {"body", r.body}});
      }
      // Recorded bodies are raw bytes; by default dump throws on invalid UTF-8, so such bytes are
      // replaced instead.
      res.set_content(out.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    });
    control.Post("/reset", [&](const httplib::Request&, httplib::Response& res) {
      service.reset();
      res.status = 204;
    });
    // Bound before the line is printed, because the line has to name the port.
    const int port = control.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot bind the control address");
    std::printf("MIRABOU_FAKE_AI %s http://127.0.0.1:%d %s\n", service.url().c_str(), port, ca_path.c_str());
    // Stdout to a pipe is buffered and the next call blocks, so without the flush the parent
    // process would wait for this line in vain.
    std::fflush(stdout);
    control.listen_after_bind();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
