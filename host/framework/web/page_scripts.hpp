#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace mb {

// The scripts injected at document start into every page, `ipc_script` being the bridge's own
// transport (window or test bridge). Each part runs in its own block scope. The page reads the
// maker's web site origin from `window.__MIRABOU_MAKER_ORIGIN__`, fixed before any page code runs.
std::string page_scripts(std::string_view ipc_script, std::string_view maker_origin);

// The window's transport (WebKit script messages); every message it posts begins with `frame_key`.
std::string window_ipc_script(std::string_view frame_key);

// The call inside a window message, or nothing when the message does not begin with the key
// (a frame other than the top one, which is never given the key).
std::optional<std::string_view> message_for_key(std::string_view message, std::string_view frame_key);

}  // namespace mb
