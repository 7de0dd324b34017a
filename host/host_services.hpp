#pragma once
// What the host's plugins and commands need from the start-up, and the registration of every
// command row in the one registry.
#include <memory>
#include <vector>

#include "ai/ai_proxy.hpp"
#include "keyring/keyring_commands.hpp"
#include "oauth/cloud_settings.hpp"
#include "weather/weather_commands.hpp"
#include "db/migrations.hpp"
#include "framework/platform/app_dirs.hpp"
#include "framework/commands/command_registry.hpp"
#include "framework/commands/scope.hpp"
#include "framework/commands/window_control.hpp"
#include "plugins/sql.hpp"

namespace mb {

class DialogBackend;
class OpenerBackend;

struct HostServices {
  AppDirs dirs;
  std::vector<Migration> migrations;
  // The platform side of the dialog and opener plugins. The window installs GTK's dialogs, the test
  // bridge its scripted and recording ones; left empty, dialogs fail and the opener uses GIO.
  std::shared_ptr<DialogBackend> dialogs = nullptr;
  std::shared_ptr<OpenerBackend> opener = nullptr;
  // File-access scopes of the fs and opener plugins and of the photo route; set up by register_plugins.
  std::shared_ptr<FileScopes> scopes = std::make_shared<FileScopes>();
  // Where the AI commands send their requests; the test bridge points them at its stand-in.
  ai::AiService ai = ai::default_ai_service();
  // Where the interface finds the geocoder and the forecast; the test bridge points it at its stand-in.
  weather::WeatherServices weather = weather::default_weather_services();
  // The cloud services and the sign-in's loopback port; the test bridge points them at its stand-in.
  oauth::CloudSettings cloud = oauth::default_cloud_settings();
  // Where the credential commands keep their secrets; each test bridge keeps its own entries, so
  // test programs running side by side never see one another's keys.
  Keyring keyring{};
  // The program opens its database while its window starts; the test bridge, whose tests set the
  // data folder up around the page's loads, leaves it to the page's first load.
  SqlOpening database_opening = SqlOpening::at_first_load;
  // What the page tells its window (unsaved work, a close she confirmed); the window attaches to it.
  std::shared_ptr<WindowControl> window = std::make_shared<WindowControl>();
};

// Sets up the scopes (the persisted picks restored), then registers the rows of the path, dialog,
// fs, opener and sql plugins.
void register_plugins(CommandRegistry& registry, const HostServices& services);

// Registers the program's own commands: credential store, e-mail, AI, the weather addresses,
// the cloud sign-in, the photo thumbnails and the page's word to its window.
void register_program_commands(CommandRegistry& registry, const HostServices& services);

}  // namespace mb
