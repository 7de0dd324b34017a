/*
 * Builds the table of AI commands: each row ties a command name and the readers of its arguments
 * to a function that does the work. Arguments pass through those readers first, and the body then
 * picks its values out of the decoded JSON by key. The bodies share one service description, which
 * says where the requests go.
 */
#include "ai_commands.hpp"

#include "ai/day_command.hpp"
#include "ai/material_commands.hpp"

namespace mb::ai {

args::Reader day_activity_list() {
  return args::list(args::record("DayActivityInput",
                                 {{"id", args::text()}, {"titre", args::text()}, {"consigne", args::text()}}));
}

args::Reader child_input_list() {
  // The age is unknown when the birth date is: a missing key means null.
  return args::list(args::record("ChildInput", {{"prenom", args::text()}, {"age_mois", args::u32(), true}}));
}

std::vector<CommandRow> commands(const AiService& service) {
  // Fixes what the rows have in common, so a row states just its name, arguments and body.
  const auto row = [](const char* name, std::vector<ArgSpec> args, std::function<ojson(const json&)> body) {
    return CommandRow{name, std::move(args), RunMode::Task, std::nullopt, returning(std::move(body))};
  };
  const ArgSpec lang{"lang", args::text()};
  const ArgSpec token{"token", args::text()};
  // Each lambda captures the service by value, so the rows do not depend on the caller's reference
  // staying alive.
  return {
      row("ai_test_key", {token},
          [service](const json& args) { return test_ai_key(service, args.at("token").get<std::string>()); }),
      row("ai_analyze_material", {{"nom", args::text()}, lang, token},
          [service](const json& args) { return analyze_material(service, args); }),
      row("ai_analyze_material_from_photo", {{"photoBase64", args::text()}, {"mimeType", args::text()}, lang, token},
          [service](const json& args) { return analyze_material_from_photo(service, args); }),
      row("ai_personalize_day",
          {{"activites", day_activity_list()}, {"enfants", child_input_list()}, lang, token},
          [service](const json& args) { return personalize_day(service, args); }),
  };
}

}  // namespace mb::ai
