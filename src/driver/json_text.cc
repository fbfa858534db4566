/*
 * Prints JSON on one line and rounds numbers for it.
 */
#include "driver/json_text.h"

#include <cmath>

namespace varnolt {

std::string jsonText(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

double rounded(double value, int places) {
  // For 2 places the scale is 100, so 3.14159 becomes 314 and then 3.14.
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

}  // namespace varnolt
