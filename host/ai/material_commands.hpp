#pragma once
// Describing a play material from its name or from a photo.
#include "ai/ai_proxy.hpp"

namespace mb::ai {

// The answer schema of a material suggestion, with or without the short name.
json material_schema(bool with_name);

// Reads a MaterialSuggestion and writes it back with its six fields in declared order.
ojson read_material_suggestion(const StrictJson& doc);

// Command bodies; `args` are the decoded arguments of the command.
ojson analyze_material(const AiService& service, const json& args);
ojson analyze_material_from_photo(const AiService& service, const json& args);

}  // namespace mb::ai
