/*
 * Runs a table of file names through readRecordingName and compares every field of the result,
 * including those that must stay unset.
 */
#include "listen_mode/recording_name.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

TEST(RecordingName, ReadsWhatReceiverProgramsPutInNames) {
  constexpr std::int64_t kStamp = 1798755300;  // 2026-12-31 22:15:00 UTC
  // An empty {} expects no value. The two gqrx rows differ only in extension: ".raw" sets a raw
  // format, ".wav" does not. The "noz" row has date and time but no Z, so it must give no start.
  const struct {
    const char* path;
    bool iq;
    std::optional<double> centreHz, rateHz;
    std::optional<std::int64_t> startUtc;
    std::optional<RawIqFormat> raw;
  } cases[] = {
      {"/rec/SDRSharp_20261231_221500Z_350000Hz_IQ.wav", true, 350000, {}, kStamp, {}},
      {"HDSDR_20261231_221500Z_350kHz_RF.wav", true, 350000, {}, kStamp, {}},
      {"gqrx_20261231_221500_350000_96000_fc.raw", true, 350000, 96000, kStamp, RawIqFormat::kCf32},
      {"band_0.35MHz.cu8", true, 350000, {}, {}, RawIqFormat::kCu8},
      {"night.cs16", true, {}, {}, {}, RawIqFormat::kCs16},
      {"capture_iq.cf32", true, {}, {}, {}, RawIqFormat::kCf32},
      {"20261231_221500Z_ndb.wav", false, {}, {}, kStamp, {}},
      {"beacons_stereo.wav", false, {}, {}, {}, {}},
      {"20261231_221500_noz.wav", false, {}, {}, {}, {}},
      {"gqrx_20261231_221500_350000_96000_fc.wav", true, 350000, 96000, kStamp, {}},
  };
  // The path is printed with each failure to tell which row it came from.
  for (const auto& c : cases) {
    const RecordingName name = readRecordingName(c.path);
    EXPECT_EQ(name.iq, c.iq) << c.path;
    EXPECT_EQ(name.centreHz, c.centreHz) << c.path;
    EXPECT_EQ(name.rateHz, c.rateHz) << c.path;
    EXPECT_EQ(name.startUtc, c.startUtc) << c.path;
    EXPECT_EQ(name.raw, c.raw) << c.path;
  }
}

}  // namespace
}  // namespace varnolt
