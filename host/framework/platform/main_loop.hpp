#pragma once
// The main loop is GLib's default context, run by the window (GTK) or by the test bridge.
#include "framework/platform/unique_function.hpp"

namespace mb {

// Runs `fn` on the main loop thread (at once when already there).
void post_main(UniqueFunction<void()> fn);

}  // namespace mb
