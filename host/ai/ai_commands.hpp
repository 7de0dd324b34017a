#pragma once
// The four AI commands' rows, with the readers of their list arguments.
#include "ai/ai_proxy.hpp"
#include "framework/commands/command_registry.hpp"

namespace mb::ai {

// [{id, titre, consigne}] and [{prenom, age_mois u32 | null}].
args::Reader day_activity_list();
args::Reader child_input_list();

// ai_test_key, ai_analyze_material, ai_analyze_material_from_photo, ai_personalize_day: tasks, no grant.
std::vector<CommandRow> commands(const AiService& service);

}  // namespace mb::ai
