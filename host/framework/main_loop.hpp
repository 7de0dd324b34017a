#pragma once
// The main loop is GLib's default context, run by the window (GTK) or by the test bridge.
#include <functional>

#include "call.hpp"

namespace mb {

// Runs `fn` on the main loop thread (at once when already there).
void post_main(std::function<void()> fn);

// Answers `reply` from any thread: the answer is marshalled to the main loop.
void answer_on_main(const Reply& reply, ojson value);
void fail_on_main(const Reply& reply, std::string error);

}  // namespace mb
