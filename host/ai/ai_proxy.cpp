/*
 * Performs one HTTP exchange with the AI service and turns every outcome into either a JSON result
 * or a CommandError with French text. A chat call goes through sending, body decoding and status
 * mapping, and a 2xx answer is then unwrapped down to the JSON object inside the chat message. The
 * caller's read function has the last word on that object's shape. The access test shares the
 * sending step but judges by status alone.
 */
#include "ai_proxy.hpp"

#include <optional>

#include "ai/answer_text.hpp"
#include "ai/http_client.hpp"
#include "build_settings.hpp"

namespace mb::ai {

namespace {

const char* const kUnreachable = "réseau indisponible : ";
const char* const kUnreadable = "suggestion illisible : ";

HttpAnswer send_or_fail(const HttpRequest& request) {
  try {
    return http_client().send(request);
  } catch (const NetworkError& e) {
    throw CommandError(FailureKind::unreachable, kUnreachable + excerpt(e.what()));
  }
}

std::optional<json> parse_body(const std::string& text) {
  // With exceptions turned off, bad JSON gives a discarded value, mapped here to nothing so that
  // callers test a single condition.
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// choices[0].message.content as text, or nothing.
std::optional<std::string> message_content(const json& body) {
  // Each level's kind is checked before it is opened, because front() on an empty array is
  // undefined and the answer's shape is not under this program's control.
  if (!body.is_object()) return std::nullopt;
  auto choices = body.find("choices");
  if (choices == body.end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const json& first = choices->front();
  if (!first.is_object()) return std::nullopt;
  auto message = first.find("message");
  if (message == first.end() || !message->is_object()) return std::nullopt;
  auto content = message->find("content");
  if (content == message->end() || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

ojson read_success(const std::optional<json>& body, const RecordRead& read) {
  if (!body) throw CommandError(FailureKind::damaged, "réponse api illisible");
  std::optional<std::string> content = message_content(*body);
  if (!content) throw CommandError(FailureKind::damaged, "réponse vide");
  try {
    // The model may wrap its JSON in prose, so the object is cut out first. A ReadError from the
    // strict parse or from the record reader gives the same "damaged" failure.
    return read(parse_strict(extract_json_object(*content)));
  } catch (const ReadError& e) {
    throw CommandError(FailureKind::damaged, kUnreadable + excerpt(e.what()));
  }
}

}  // namespace

AiService default_ai_service() { return {MB_AI_SERVICE_URL, {}}; }

ojson call_ai_proxy(const AiService& service, const std::string& token, const json& body, const RecordRead& read) {
  HttpRequest request{"POST",
                      service.url,
                      {{"x-mrbu-token", token}, {"content-type", "application/json"}},
                      body.dump(),
                      false,
                      service.trusted_ca_pem};
  const HttpAnswer answer = send_or_fail(request);
  // Checked before the status: a body that broke off counts as a network failure even under a 200.
  if (answer.body_error) throw CommandError(FailureKind::unreachable, kUnreachable + excerpt(*answer.body_error));
  // Bad JSON is not a failure yet, since an error answer may be HTML. Only the success path
  // insists on a value.
  const std::optional<json> value = parse_body(utf8_lossy(answer.body));

  if (answer.status >= 200 && answer.status <= 299) return read_success(value, read);
  if (answer.status == 429)
    throw CommandError(FailureKind::busy, "l'assistant ia est très sollicité en ce moment. patientez quelques secondes puis réessayez.");
  if (answer.status == 502 || answer.status == 503 || answer.status == 504)
    throw CommandError(FailureKind::timeout, "l'assistant ia n'a pas répondu à temps. réessayez dans un instant.");
  // The message can be of any JSON kind. A number or an object, like no message at all, reads
  // "erreur inconnue".
  const std::optional<json> message = api_error_message(value);
  const std::string text = message && message->is_string() ? excerpt(message->get<std::string>()) : "erreur inconnue";
  throw CommandError(FailureKind::failed, "erreur api (" + status_line(answer.status) + ") : " + text);
}

ojson test_ai_key(const AiService& service, const std::string& token) {
  HttpRequest request{"GET", service.url, {{"x-mrbu-token", token}}, std::nullopt, true, service.trusted_ca_pem};
  const HttpAnswer answer = send_or_fail(request);
  // Success is JSON null, and the body is not looked at.
  if (answer.status >= 200 && answer.status <= 299) return nullptr;
  // An error answer whose body cannot be read is reported with an empty text.
  const std::string text = answer.body_error ? std::string() : utf8_lossy(answer.body);
  throw CommandError(FailureKind::failed, "erreur ia (" + status_line(answer.status) + ") : " + error_excerpt(text));
}

}  // namespace mb::ai
