// What receiver programs write into the names of their I/Q recordings: the
// centre frequency ("_350000Hz_IQ.wav" of SDR#, "_350kHz_RF.wav" of HDSDR),
// gqrx's "gqrx_YYYYMMDD_HHMMSS_<Hz>_<rate>_fc.raw", a "YYYYMMDD_HHMMSSZ" start
// stamp, and the raw sample format its extension names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/iq_source.h"

namespace varnolt {

struct RecordingName {
  bool iq = false;  // the name says I/Q: _IQ, _RF, gqrx's, or a raw I/Q extension
  std::optional<double> centreHz;
  std::optional<double> rateHz;
  std::optional<std::int64_t> startUtc;
  std::optional<RawIqFormat> raw;
};

RecordingName readRecordingName(std::string_view path);

}  // namespace varnolt
