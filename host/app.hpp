#pragma once

namespace mb {

// Start-up of the program, in its fixed order; returns the process exit code.
int run(int argc, char** argv);

}  // namespace mb
