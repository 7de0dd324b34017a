#pragma once
#include <string>
#include <string_view>

namespace mb {

// The scripts injected at document start into every page, `ipc_script` being the bridge's own
// transport (window or test bridge). Each part runs in its own block scope. The page reads the
// maker's web site origin from `window.__MIRABOU_MAKER_ORIGIN__`, fixed before any page code runs.
std::string page_scripts(std::string_view ipc_script, std::string_view maker_origin);

// The window's transport (WebKit script messages).
std::string_view window_ipc_script();

}  // namespace mb
