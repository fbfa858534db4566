// Every JSON object the program prints, as one line of text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace varnolt {

// `object` without blanks. Strings are UTF-8 where the program made them, but
// a file name need not be: a byte that is not UTF-8 becomes U+FFFD, never an
// exception.
std::string jsonText(const nlohmann::ordered_json& object);

// `value` to `places` decimals, so the JSON carries no float noise ("22.9",
// not "22.900000000000002").
double rounded(double value, int places);

}  // namespace varnolt
