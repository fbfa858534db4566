#include "driver/utc_time.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

constexpr double kNewYearsEve0315 = 1798686900;  // 2026-12-31T03:15:00Z

TEST(UtcTime, ReadsTheStartAsWrittenAndRefusesTheRest) {
  EXPECT_EQ(parseUtc("2026-12-31T03:15Z"), kNewYearsEve0315);
  EXPECT_EQ(parseUtc("2026-12-31T03:15:07Z"), kNewYearsEve0315 + 7);
  for (const char* bad : {"2026-12-31T03:15", "2026-13-01T00:00Z", "2026-02-29T00:00Z",
                          "2026-12-31T24:00Z", "2026-12-31 03:15Z", "", "tomorrow"})
    EXPECT_FALSE(parseUtc(bad)) << bad;
}

TEST(UtcTime, FindsTheTimeARecordingProgramPutInTheName) {
  const std::optional<NameTime> t = timeInName("night/SDRSharp_20261231_031500Z_338000Hz_AF.wav");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, "20261231_031500Z");
  EXPECT_EQ(t->start, kNewYearsEve0315);
  const std::optional<NameTime> notADate = timeInName("HDSDR_20261399_031500Z_AF.wav");
  ASSERT_TRUE(notADate);
  EXPECT_FALSE(notADate->start);
  EXPECT_FALSE(timeInName("20261231_031500Z_dir/night.wav"));
  EXPECT_FALSE(timeInName("night_20261231.wav"));
}

TEST(UtcTime, WritesIsoTimes) {
  EXPECT_EQ(isoTime(kNewYearsEve0315 + 3661.4), "2026-12-31T04:16:01Z");
  EXPECT_EQ(isoTime(0), "1970-01-01T00:00:00Z");
}

}  // namespace
}  // namespace varnolt
