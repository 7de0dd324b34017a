#pragma once
// The `opener` plugin: hands an address, a file or a folder to the system's default handler, or
// shows an item in the file manager. Every check is done here, before the backend runs: the
// address scheme, the file scope, and that a path is a folder or a plain, non-executable file.
#include <memory>
#include <optional>
#include <string>

#include "framework/commands/command_registry.hpp"
#include "framework/platform/opener_backend.hpp"
#include "framework/commands/scope.hpp"

namespace mb {

// Arguments: open_url {url}, open_path {path}, reveal_item_in_dir {paths: [..]}. Answers null.
// The rows of the three commands, granted to the window "main".
std::vector<CommandRow> opener_commands(std::shared_ptr<OpenerBackend> backend, std::shared_ptr<FileScopes> scopes);

// The address checks of open_url: a parseable address whose scheme is mailto, tel, http or https.
bool url_allowed(const std::string& url);

// The mailto: address handed to the mail program: the recipients percent-encoded as RFC 6068
// wants them (a "?", "&" or "#" inside stays part of an address), no fragment, and no "attach" or
// "attachment" field, which would let a link choose files to send. Other addresses are unchanged.
std::string mailto_for_opener(const std::string& url);

// Why `path` (normalised) may not be handed to a default handler, or nothing when it may.
std::optional<std::string> unsafe_to_open(const fs::path& path);

}  // namespace mb
