#pragma once
// Test-only endpoints of the bridge (scripted dialogs, recorded opener calls…).
#include <httplib.h>

#include "host_services.hpp"

namespace mb {

struct TestBackends {};

// Installs the recording/scripted backends before the plugins are registered.
TestBackends install_test_backends(const HostServices& services);

void install_test_endpoints(httplib::Server& server, TestBackends& backends);

}  // namespace mb
