/*
 * Asks the AI service to describe a material, from its name or from a photo. Both commands read
 * their arguments, refuse bad input with a CommandError before a request is built, then pass the
 * chat request to call_ai_proxy with read_material_suggestion as the reader of the answer. The
 * schema sent and the reader describe the same record, so a field changed in one must be changed
 * in the other.
 */
#include "material_commands.hpp"

#include "ai/chat_request.hpp"
#include "framework/commands/unicode_text.hpp"

namespace mb::ai {

namespace {

// Counts base64 characters, four for every three bytes, so 2,000,000 characters carry about
// 1,500,000 bytes of image, the limit named in the error text.
constexpr size_t kMaxPhotoBase64 = 2'000'000;

std::string trimmed(const std::string& text) { return std::string(trim_white_space(text)); }

std::string arg(const json& args, const char* key) { return args.at(key).get<std::string>(); }

ojson optional_text(const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(nullptr); }

}  // namespace

json material_schema(bool with_name) {
  json properties = {{"themes", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                     {"age_min_mois", {{"type", "integer"}}},
                     {"lieu", {{"type", "string"}}},
                     {"justification", {{"type", "string"}}},
                     {"notes", {{"type", "string"}}}};
  json required = json::array({"themes", "age_min_mois", "lieu", "justification", "notes"});
  // The name goes into both the properties and the required list. With additionalProperties false,
  // a schema built without it forbids the key altogether.
  if (with_name) {
    properties["nom"] = {{"type", "string"}};
    required.push_back("nom");
  }
  return {{"type", "object"},
          {"properties", std::move(properties)},
          {"required", std::move(required)},
          {"additionalProperties", false}};
}

ojson read_material_suggestion(const StrictJson& doc) {
  RecordReader r(doc, doc.value, "", "MaterialSuggestion");
  ojson out = ojson::object();
  out["themes"] = r.texts("themes");
  out["age_min_mois"] = r.u32("age_min_mois");
  out["lieu"] = r.text("lieu");
  out["justification"] = r.text("justification");
  // The name-only request does not ask for this key, so it may be absent. It is then written as
  // null, which keeps six keys in the result for both commands.
  out["nom"] = optional_text(r.optional_text("nom"));
  out["notes"] = optional_text(r.optional_text("notes"));
  return out;
}

ojson analyze_material(const AiService& service, const json& args) {
  const std::string name = trimmed(arg(args, "nom"));
  const std::string lang = arg(args, "lang");
  const std::string token = arg(args, "token");
  // Tested after trimming, so a name made only of white space is refused too.
  if (name.empty()) throw CommandError(FailureKind::invalid, "nom vide");

  const json body = build_chat_request(system_prompt_with_language(prompt("material_name"), lang),
                                       "Nom de l'objet : « " + name + " ».", 0.4,
                                       json_schema_format("suggestion_materiel", material_schema(false)));
  return call_ai_proxy(service, token, body, read_material_suggestion);
}

ojson analyze_material_from_photo(const AiService& service, const json& args) {
  const std::string& photo = args.at("photoBase64").get_ref<const std::string&>();
  const std::string mime = trimmed(arg(args, "mimeType"));
  const std::string lang = arg(args, "lang");
  const std::string token = arg(args, "token");
  if (photo.empty()) throw CommandError(FailureKind::invalid, "photo vide");
  if (photo.size() > kMaxPhotoBase64) throw CommandError(FailureKind::too_large, "photo trop volumineuse : compressez-la (max ~1,5 Mo).");
  // The match is exact after trimming, so "image/PNG" is refused. The accepted text goes unchanged
  // into the data URL below, as in "data:image/png;base64,...".
  if (mime != "image/jpeg" && mime != "image/png" && mime != "image/webp")
    throw CommandError(FailureKind::unsupported, "format d'image non supporté (jpeg, png ou webp attendu).");

  const json content = json::array(
      {{{"type", "text"}, {"text", "Voici la photo de l'objet pédagogique. Identifie-le et complète la fiche."}},
       {{"type", "image_url"}, {"image_url", {{"url", "data:" + mime + ";base64," + photo}}}}});
  const json body = build_chat_request(system_prompt_with_language(prompt("material_photo"), lang), content, 0.3,
                                       json_schema_format("suggestion_materiel_photo", material_schema(true)));
  return call_ai_proxy(service, token, body, read_material_suggestion);
}

}  // namespace mb::ai
