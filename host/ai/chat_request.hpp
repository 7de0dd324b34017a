#pragma once
// The chat request sent to the AI service: prompts, the answer language and the answer schema.
#include <string>
#include <string_view>

#include "framework/commands/call.hpp"

namespace mb::ai {

// A prompt kept as a data file next to this module ("material_name", "day_before", …).
std::string_view prompt(std::string_view name);

// "anglais (English)", "espagnol (Español)", "allemand (Deutsch)" or "français", from the part
// of `lang` before its first "-", compared as written.
std::string language_name(std::string_view lang);

// The prompt followed by the instruction to write the free texts in the language of `lang`.
std::string system_prompt_with_language(std::string_view prompt_text, std::string_view lang);

// {"json_schema": {"name", "schema", "strict": true}, "type": "json_schema"}
json json_schema_format(const std::string& name, json schema);

// The body of a chat request. `json` keeps object keys in ascending order, so its compact
// dump is the wire form: no whitespace, sorted keys, UTF-8 unescaped, numbers shortest.
json build_chat_request(const std::string& system_prompt, json user_content, double temperature, json response_format);

}  // namespace mb::ai
