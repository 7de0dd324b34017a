/*
 * Offers a command that answers with the two service addresses it was given, and supplies the
 * build's own pair.
 */
#include "weather/weather_commands.hpp"

#include "build_settings.hpp"

namespace mb::weather {

WeatherServices default_weather_services() { return {MB_GEOCODER_URL, MB_FORECAST_URL}; }

std::vector<CommandRow> commands(const WeatherServices& services) {
  // The handler keeps its own copy of the addresses, so it can outlive the argument.
  return {CommandRow{"weather_service_urls", {}, RunMode::MainThread, std::nullopt, returning([services](const json&) {
                       ojson answer;
                       answer["geocoder"] = services.geocoder;
                       answer["forecast"] = services.forecast;
                       return answer;
                     })}};
}

}  // namespace mb::weather
