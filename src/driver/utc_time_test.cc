/*
 * Checks the reading, finding and writing of UTC times against fixed counts of seconds, so the
 * results do not depend on the clock or time zone of the machine.
 */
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
  // The refused rows cover 29 February outside a leap year, hour 24, a time without a date, and
  // empty text.
  for (const auto& c : cases) EXPECT_EQ(readUtcTime(c.text), c.seconds) << c.text;
  EXPECT_EQ(utcDate(kNewYearsEve), "2026-12-31");
  EXPECT_EQ(utcClock(kNewYearsEve + 59), "22:15:59");
}

constexpr std::int64_t kNewYearsEve0315 = 1798686900;  // 2026-12-31T03:15:00Z

TEST(UtcTime, FindsTheTimeARecordingProgramPutInTheName) {
  const std::optional<NameTime> t = timeInName("night/SDRSharp_20261231_031500Z_338000Hz_AF.wav");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, "20261231_031500Z");
  EXPECT_EQ(t->start, kNewYearsEve0315);
  // Month 13 and day 99 have the right shape, so the stamp is found but gives no start.
  const std::optional<NameTime> notADate = timeInName("HDSDR_20261399_031500Z_AF.wav");
  ASSERT_TRUE(notADate);
  EXPECT_FALSE(notADate->start);
  // A stamp in the folder's name must not count.
  EXPECT_FALSE(timeInName("20261231_031500Z_dir/night.wav"));
  EXPECT_FALSE(timeInName("night_20261231.wav"));
}

TEST(UtcTime, WritesIsoTimes) {
  // 3661.4 s is 1 h 1 min 1.4 s, rounded down to 1 s.
  EXPECT_EQ(isoTime(kNewYearsEve0315 + 3661.4), "2026-12-31T04:16:01Z");
  EXPECT_EQ(isoTime(0), "1970-01-01T00:00:00Z");
}

}  // namespace
}  // namespace varnolt
