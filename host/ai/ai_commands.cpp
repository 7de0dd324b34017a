#include "ai_commands.hpp"

#include "ai/day_command.hpp"
#include "ai/material_commands.hpp"
#include "commands/command_table.hpp"

namespace mb::ai {

void register_ai_commands(const AiService& service) {
  register_command("ai_test_key",
                   [service](const json& args) { return test_ai_key(service, args.at("token").get<std::string>()); });
  register_command("ai_analyze_material", [service](const json& args) { return analyze_material(service, args); });
  register_command("ai_analyze_material_from_photo",
                   [service](const json& args) { return analyze_material_from_photo(service, args); });
  register_command("ai_personalize_day", [service](const json& args) { return personalize_day(service, args); });
}

}  // namespace mb::ai
