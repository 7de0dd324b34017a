#pragma once
// Test-only endpoints of the bridge: scripted dialogs and recorded opener calls.
//   POST /__bridge/test/dialog   queues answers: {"open": null | path | [paths]}, {"save": null | path}
//                                or {"message": "Ok" | "Cancel"}, or a list of these. Open and save
//                                dialogs take their answers in order (none queued: the call fails);
//                                a message dialog answers "Ok" unless an answer is queued.
//   GET  /__bridge/test/dialog   the dialogs shown so far, as [{kind, …request}]
//   GET  /__bridge/test/opened   the opener calls so far, as [{command, target}]
//   GET  /__bridge/test/commands every registered command with its argument names in the order
//                                the row declares them, as {name: [argument]}
#include <httplib.h>

#include <memory>

#include "host_services.hpp"

namespace mb {

class ScriptedDialogs;
class RecordingOpener;

struct TestBackends {
  std::shared_ptr<ScriptedDialogs> dialogs;
  std::shared_ptr<RecordingOpener> opener;
};

// Installs the recording/scripted backends before the plugins are registered, and points the AI
// commands, the weather and the cloud settings at the tests' stand-ins when they are named.
TestBackends install_test_backends(HostServices& services);

void install_test_endpoints(httplib::Server& server, TestBackends& backends, const CommandRegistry& commands);

}  // namespace mb
