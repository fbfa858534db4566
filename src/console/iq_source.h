// I/Q samples coming in from a software-defined receiver's recording, for
// reading a stretch of the band: read block by block as complex samples, with
// what the file itself says of where and when it was made. The band mode
// takes this interface, so it never touches a file format.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varnolt {

// Raw interleaved I/Q: unsigned 8-bit (RTL-SDR), signed 16-bit, 32-bit float.
enum class RawIqFormat { kCu8, kCs16, kCf32 };

// What a recording says of itself (a WAV's auxi chunk).
struct IqRecordingFacts {
  std::optional<double> centreHz;
  std::optional<std::int64_t> startUtc;  // seconds since 1970
};

class IqSource {
 public:
  virtual ~IqSource() = default;
  virtual double sampleRate() const = 0;
  // Fills the front of `iq` with the next samples (finite, full scale +-1)
  // and returns how many; 0 only at the end.
  virtual std::size_t read(std::span<std::complex<float>> iq) = 0;
  // The recording's length, when known before it is read.
  virtual std::optional<double> totalSeconds() const = 0;
  virtual std::optional<double> fractionRead() const = 0;
  virtual IqRecordingFacts facts() const = 0;
  // Why reading ended before the end (damage); empty when it did not.
  virtual std::string failure() const = 0;
  // A raw recording cut inside a sample: read up to the cut; empty when it was not.
  virtual std::string cut() const = 0;
};

// Where an I/Q recording is and how to read it: a raw one needs its format and rate.
struct IqFileRequest {
  std::string path;  // "-": standard input
  std::optional<RawIqFormat> raw;
  double rateHz = 0;  // raw only
};

}  // namespace varnolt
