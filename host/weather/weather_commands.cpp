#include "weather/weather_commands.hpp"

#include "commands/command_table.hpp"
#include "build_settings.hpp"

namespace mb {

WeatherServices default_weather_services() { return {MB_GEOCODER_URL, MB_FORECAST_URL}; }

void register_weather_commands(const WeatherServices& services) {
  register_command("weather_service_urls", [services](const json&) {
    ojson answer;
    answer["geocoder"] = services.geocoder;
    answer["forecast"] = services.forecast;
    return answer;
  });
}

}  // namespace mb
