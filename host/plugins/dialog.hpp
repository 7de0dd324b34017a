#pragma once
// The `dialog` plugin: file-open, file-save and message dialogs. The dialogs themselves are a
// backend (framework/platform/dialogs.hpp); the plugin reads the arguments, and adds what the user picked
// to the file scopes.
#include <memory>

#include "framework/commands/command_registry.hpp"
#include "framework/platform/dialogs.hpp"
#include "framework/commands/scope.hpp"

namespace mb {

// Arguments: open/save {options: {title?, defaultPath?, filters?: [{name, extensions}], directory?,
// multiple?, recursive?}}; message {message, title?, kind?, buttons?: "Ok" | "OkCancel"}.
// Answers: open → null, a path, or a list of paths when `multiple`; save → null or a path;
// message → "Ok" or "Cancel".
// The rows of the three commands, granted to the window "main".
std::vector<CommandRow> dialog_commands(std::shared_ptr<DialogBackend> backend, std::shared_ptr<FileScopes> scopes);

// Used where no dialog can be shown: every dialog call fails with a clear text.
std::shared_ptr<DialogBackend> unavailable_dialogs();

}  // namespace mb
