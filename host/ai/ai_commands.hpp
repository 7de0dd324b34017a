#pragma once
// Registers the four AI commands with the command handler.
#include "ai/ai_proxy.hpp"

namespace mb::ai {

void register_ai_commands(const AiService& service);

}  // namespace mb::ai
