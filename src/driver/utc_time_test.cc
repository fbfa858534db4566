#include "driver/utc_time.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

TEST(UtcTime, ReadsTheWaysTimesAreWritten) {
  constexpr std::int64_t kNewYearsEve = 1798755300;  // 2026-12-31 22:15:00 UTC
  const struct {
    const char* text;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"2026-12-31T22:15:00Z", kNewYearsEve},
      {"2026-12-31 22:15", kNewYearsEve},
      {"2026-12-31T22:15:00", kNewYearsEve},
      {"20261231_221500Z", kNewYearsEve},
      {"20261231_221500", kNewYearsEve},
      {"2024-02-29T00:00Z", 1709164800},
      {"2026-02-29T00:00Z", std::nullopt},
      {"2026-12-31T24:00Z", std::nullopt},
      {"22:15", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readUtcTime(c.text), c.seconds) << c.text;
  EXPECT_EQ(utcDate(kNewYearsEve), "2026-12-31");
  EXPECT_EQ(utcClock(kNewYearsEve + 59), "22:15:59");
}

}  // namespace
}  // namespace varnolt
