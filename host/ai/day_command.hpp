#pragma once
// Rewriting a day's activity instructions for the children present.
#include "ai/ai_proxy.hpp"

namespace mb::ai {

// The answer schema: {"consignes": [{"id", "consigne"}]}.
json day_schema();

// Reads a PersonalizeResponse and gives its `consignes` as [{id, consigne}] in that order.
ojson read_personalize_response(const StrictJson& doc);

// The user message: the children and the activities as compact JSON after their labels.
std::string day_user_message(const json& activites, const json& enfants);

// Command body; `args` are the decoded arguments of the command.
ojson personalize_day(const AiService& service, const json& args);

}  // namespace mb::ai
