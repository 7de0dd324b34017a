#include "chat_request.hpp"

namespace mb::embedded {
std::string_view ai_prompt(std::string_view name);
}

namespace mb::ai {

std::string_view prompt(std::string_view name) {
  // Each data file ends with one line feed that is not part of the prompt, so that editors
  // can keep the files as ordinary text; trailing spaces inside the prompt stay.
  std::string_view text = embedded::ai_prompt(std::string(name) + ".txt");
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

std::string language_name(std::string_view lang) {
  const std::string_view first = lang.substr(0, lang.find('-'));
  if (first == "en") return "anglais (English)";
  if (first == "es") return "espagnol (Español)";
  if (first == "de") return "allemand (Deutsch)";
  return "français";
}

std::string system_prompt_with_language(std::string_view prompt_text, std::string_view lang) {
  std::string out(prompt_text);
  out += prompt("language_before");
  out += language_name(lang);
  out += prompt("language_after");
  return out;
}

json json_schema_format(const std::string& name, json schema) {
  return {{"type", "json_schema"},
          {"json_schema", {{"name", name}, {"strict", true}, {"schema", std::move(schema)}}}};
}

json build_chat_request(const std::string& system_prompt, json user_content, double temperature, json response_format) {
  return {{"messages",
           json::array({{{"role", "system"}, {"content", system_prompt}},
                        {{"role", "user"}, {"content", std::move(user_content)}}})},
          {"temperature", temperature},
          {"max_tokens", 2048},
          {"response_format", std::move(response_format)}};
}

}  // namespace mb::ai
