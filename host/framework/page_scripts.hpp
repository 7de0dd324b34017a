#pragma once
#include <string>
#include <string_view>

namespace mb {

// The scripts injected at document start into every page, `ipc_script` being the bridge's own
// transport (window or test bridge). Each part runs in its own block scope.
std::string page_scripts(std::string_view ipc_script);

// The window's transport (WebKit script messages).
std::string_view window_ipc_script();

}  // namespace mb
