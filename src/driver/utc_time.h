// Times of day in UTC as recordings and listeners write them: read into
// seconds since 1970, and written back for a log and for reports (ISO 8601).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnolt {

// "2026-12-31T22:15:00Z", "2026-12-31 22:15", "2026-12-31T22:15:00" (taken as
// UTC) or a recording program's stamp "20261231_221500Z"; nothing for
// anything else or an impossible date.
std::optional<std::int64_t> readUtcTime(std::string_view text);

// The seconds since 1970 of a UTC date and time; nothing when impossible.
std::optional<std::int64_t> utcSeconds(int year, int month, int day, int hour, int minute,
                                       int second);

// "2026-12-31" and "22:15:00".
std::string utcDate(std::int64_t seconds);
std::string utcClock(std::int64_t seconds);

struct NameTime {
  std::string text;                   // as the name writes it, e.g. "20261231_031500Z"
  std::optional<std::int64_t> start;  // nothing when that is not a real date and time
};

// The last time a file's name holds as recording programs write it (8
// digits, "_", 6 digits, "Z"), if any.
std::optional<NameTime> timeInName(std::string_view path);

// "2026-12-31T03:15:07Z", to the nearest second.
std::string isoTime(double seconds);

}  // namespace varnolt
