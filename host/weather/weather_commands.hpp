#pragma once
// The addresses of the geocoding and forecast services. The interface calls both services itself;
// it learns where they are from the host, so that a build (or the test bridge) can point it
// elsewhere without a rebuilt interface.
#include <string>
#include <vector>

#include "framework/commands/command_registry.hpp"

namespace mb::weather {

struct WeatherServices {
  std::string geocoder;  // base address; the interface appends "/search/"
  std::string forecast;  // base address; the interface appends "/v1/forecast"
};

// The addresses this build was configured with.
WeatherServices default_weather_services();

// The row of "weather_service_urls", answering {geocoder, forecast}.
std::vector<CommandRow> commands(const WeatherServices& services);

}  // namespace mb::weather
