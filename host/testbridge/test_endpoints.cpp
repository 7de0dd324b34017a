#include "testbridge/test_endpoints.hpp"

namespace mb {

TestBackends install_test_backends(const HostServices&) { return {}; }

void install_test_endpoints(httplib::Server&, TestBackends&) {}

}  // namespace mb
