/*
 * Builds the two rows through which the page reports to its window. Both handlers share ownership
 * of the control, pass the call on to it and answer null, even when there is no control.
 */
#include "framework/commands/window_control.hpp"

#include "framework/commands/call.hpp"

namespace mb {

std::vector<CommandRow> window_commands(std::shared_ptr<WindowControl> control) {
  return {
      CommandRow{"window_unsaved_work",
                 {{"held", args::any()}, {"reason", args::text()}},
                 RunMode::MainThread,
                 std::nullopt,
                 returning([control](const json& a) {
                   // The row accepts any value for `held`, so its type is checked here, before
                   // get<bool>.
                   if (!a.at("held").is_boolean())
                     throw CommandError(FailureKind::invalid, "invalid args `held` for command `window_unsaved_work`: a boolean is expected");
                   if (control) control->set_unsaved(a.at("held").get<bool>(), a.at("reason").get<std::string>());
                   return ojson(nullptr);
                 })},
      CommandRow{"window_close", {}, RunMode::MainThread, std::nullopt, returning([control](const json&) {
                   if (control) control->close();
                   return ojson(nullptr);
                 })},
  };
}

}  // namespace mb
