/*
 * Asks the model to rewrite a day's activity instructions and returns the new texts keyed by
 * activity id. The command builds the system prompt and user message, attaches the answer schema,
 * and hands the request to the proxy call together with the reader for the reply. Schema and
 * reader describe the same shape, so a field changed in one must change in the other.
 */
#include "day_command.hpp"

#include "ai/chat_request.hpp"

namespace mb::ai {

// Both levels list their keys as required and forbid extra ones.
json day_schema() {
  const json item = {{"type", "object"},
                     {"properties", {{"id", {{"type", "string"}}}, {"consigne", {{"type", "string"}}}}},
                     {"required", json::array({"id", "consigne"})},
                     {"additionalProperties", false}};
  return {{"type", "object"},
          {"properties", {{"consignes", {{"type", "array"}, {"items", item}}}}},
          {"required", json::array({"consignes"})},
          {"additionalProperties", false}};
}

// The wrapper object is dropped: {"consignes":[…]} becomes the bare array. An empty list gives an
// empty array.
ojson read_personalize_response(const StrictJson& doc) {
  RecordReader response(doc, doc.value, "", "PersonalizeResponse");
  const json& items = response.array("consignes");
  const std::string item_path = response.element_path("consignes");
  ojson out = ojson::array();
  for (const json& item : items) {
    RecordReader r(doc, item, item_path, "PersonalizedConsigne");
    ojson entry = ojson::object();
    entry["id"] = r.text("id");
    entry["consigne"] = r.text("consigne");
    out.push_back(std::move(entry));
  }
  return out;
}

std::string day_user_message(const json& activites, const json& enfants) {
  // Only the record fields travel; other keys the caller sent stay here.
  json children = json::array();
  for (const json& c : enfants) {
    // The age key is optional in the input but is always sent: a child given as {"prenom":"Léa"}
    // travels as {"age_mois":null,"prenom":"Léa"}.
    auto age = c.find("age_mois");
    children.push_back({{"prenom", c.at("prenom")}, {"age_mois", age == c.end() ? json(nullptr) : *age}});
  }
  json activities = json::array();
  for (const json& a : activites)
    activities.push_back({{"id", a.at("id")}, {"titre", a.at("titre")}, {"consigne", a.at("consigne")}});
  return "Enfants présents : " + children.dump() + "\nActivités du jour : " + activities.dump();
}

ojson personalize_day(const AiService& service, const json& args) {
  const json& activites = args.at("activites");
  if (activites.empty()) return ojson::array();  // nothing to rewrite: no request

  // The language name sits in the middle of the prompt, between its two halves.
  const std::string system_prompt =
      std::string(prompt("day_before")) + language_name(args.at("lang").get<std::string>()) +
      std::string(prompt("day_after"));
  const json body = build_chat_request(system_prompt, day_user_message(activites, args.at("enfants")), 0.6,
                                       json_schema_format("consignes_journee", day_schema()));
  return call_ai_proxy(service, args.at("token").get<std::string>(), body, read_personalize_response);
}

}  // namespace mb::ai
