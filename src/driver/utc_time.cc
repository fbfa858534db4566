/*
 * Converts between written UTC times and seconds since 1970, with no time zone or locale involved.
 * Both accepted layouts are cut into numbers by digits and checked together in utcSeconds, and
 * timeInName feeds the stamps it finds through the same path. In the other direction, utcDate and
 * utcClock each take their half of the same count, and isoTime joins them.
 */
#include "driver/utc_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace varnolt {
namespace {

// `count` digits at `at`, or nothing.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::chrono::year_month_day dateOf(std::int64_t seconds) {
  // Rounds down for times before 1970 as well: -1 gives day -1, 1969-12-31, where plain division
  // would give day 0.
  const auto days = static_cast<int>((seconds >= 0 ? seconds : seconds - 86399) / 86400);
  return std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(days)));
}

}  // namespace

std::optional<std::int64_t> utcSeconds(int year, int month, int day, int hour, int minute,
                                       int second) {
  const std::chrono::year_month_day date(std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day)));
  // Second 60 is let through for leap seconds and counts as the first second of the next minute.
  if (!date.ok() || year < 1970 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<std::int64_t> readUtcTime(std::string_view text) {
  // With the Z gone, the length alone tells the layouts apart: 15, 16 or 19 characters.
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  // 20261231_221500
  if (text.size() == 15 && text[8] == '_') {
    const auto y = digits(text, 0, 4), mo = digits(text, 4, 2), d = digits(text, 6, 2);
    const auto h = digits(text, 9, 2), mi = digits(text, 11, 2), s = digits(text, 13, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    return utcSeconds(*y, *mo, *d, *h, *mi, *s);
  }
  // 2026-12-31T22:15[:00]
  if ((text.size() != 16 && text.size() != 19) || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':')
    return std::nullopt;
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2), mi = digits(text, 14, 2);
  std::optional<int> s = 0;
  // Seconds may be left out and are then 0, but a 19-character text must have them.
  if (text.size() == 19) s = text[16] == ':' ? digits(text, 17, 2) : std::nullopt;
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  return utcSeconds(*y, *mo, *d, *h, *mi, *s);
}

std::string utcDate(std::int64_t seconds) {
  const std::chrono::year_month_day date = dateOf(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string utcClock(std::int64_t seconds) {
  // The second remainder lifts negative values into 0 to 86399: -1 becomes 86399, or 23:59:59.
  const std::int64_t inDay = ((seconds % 86400) + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(inDay / 3600),
                static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
  return text;
}

std::optional<NameTime> timeInName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::optional<NameTime> found;
  for (std::size_t at = 0; at + 16 <= name.size(); ++at) {
    // Only the shape counts here, so 20261399_031500Z is found but has no start. Later matches
    // replace earlier ones.
    if (!digits(name, at, 8) || !digits(name, at + 9, 6) || name[at + 8] != '_' ||
        name[at + 15] != 'Z')
      continue;
    // Not inside a longer run of digits.
    if (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') continue;
    const std::string_view stamp = name.substr(at, 16);
    found = NameTime{std::string(stamp), readUtcTime(stamp)};
  }
  return found;
}

std::string isoTime(double seconds) {
  // Rounded once before the split, so 86399.6 carries into the date: 1970-01-02T00:00:00Z.
  const auto whole = static_cast<std::int64_t>(std::llround(seconds));
  return utcDate(whole) + "T" + utcClock(whole) + "Z";
}

}  // namespace varnolt
