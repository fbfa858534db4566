#include "driver/utc_time.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace varnolt {
namespace {

std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::optional<double> secondsOf(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  if (year < 1970 || year > 9999 || !date.ok() || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  const auto days = sys_days(date).time_since_epoch().count();
  return static_cast<double>(days) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

std::optional<double> parseUtc(std::string_view text) {
  // YYYY-MM-DDTHH:MM[:SS]Z
  if (text.size() != 17 && text.size() != 20) return std::nullopt;
  const bool withSeconds = text.size() == 20;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      (withSeconds && text[16] != ':') || text.back() != 'Z')
    return std::nullopt;
  const auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  const auto hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
  const auto second = withSeconds ? digitsAt(text, 17, 2) : std::optional<int>(0);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  return secondsOf(*year, *month, *day, *hour, *minute, *second);
}

std::optional<NameTime> timeInName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::optional<NameTime> found;
  for (std::size_t at = 0; at + 16 <= name.size(); ++at) {
    const auto date = digitsAt(name, at, 8), time = digitsAt(name, at + 9, 6);
    if (!date || !time || name[at + 8] != '_' || name[at + 15] != 'Z') continue;
    // Not inside a longer run of digits.
    if (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) continue;
    NameTime t;
    t.text = std::string(name.substr(at, 16));
    t.start = secondsOf(*date / 10000, *date / 100 % 100, *date % 100, *time / 10000,
                        *time / 100 % 100, *time % 100);
    found = std::move(t);
  }
  return found;
}

std::string isoTime(double seconds) {
  using namespace std::chrono;
  const auto whole = static_cast<long long>(std::llround(seconds));
  const sys_days days{std::chrono::days(whole / 86400)};
  const year_month_day date{days};
  const long long rest = whole % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), rest / 3600, rest / 60 % 60,
                rest % 60);
  return text;
}

}  // namespace varnolt
