// Times of day in UTC as the listener takes and gives them: --start
// 2026-12-31T03:15Z, a recording program's 20261231_031500Z in a file name,
// and ISO 8601 in reports. Seconds since 1970-01-01T00:00Z.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnolt {

// "2026-12-31T03:15Z" or "2026-12-31T03:15:07Z"; nothing when it is not one.
std::optional<double> parseUtc(std::string_view text);

struct NameTime {
  std::string text;             // as the name writes it, e.g. "20261231_031500Z"
  std::optional<double> start;  // nothing when that is not a real date and time
};

// The last time a file's name holds as recording programs write it (8
// digits, "_", 6 digits, "Z"), if any.
std::optional<NameTime> timeInName(std::string_view path);

// "2026-12-31T03:15:07Z", to the nearest second.
std::string isoTime(double seconds);

}  // namespace varnolt
