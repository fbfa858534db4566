// Finding beacon carriers in a stretch of the band: a long-term power
// spectrum, fine enough (about 1.5 Hz a bin) that a carrier at 0 dB in 2.5 kHz
// stands some 25 dB above the noise of its bin, streamed in bounded memory.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnolt::band {

struct Carrier {
  double offsetHz = 0;  // from the recording's centre, interpolated between bins
  double cnrDb = 0;     // carrier to noise in 2.5 kHz
};

// The carriers of one power spectrum (`power`, bins in frequency order, the
// first at `firstHz`, `binHz` apart), strongest first: narrow peaks standing
// well above the local noise floor. A peak at a keyed tone's offset (400,
// 1020 or 1050 Hz) from a stronger one is taken for its sideband, not for a
// carrier of its own.
std::vector<Carrier> findCarriers(std::span<const float> power, double firstHz, double binHz);

class CarrierFinder {
 public:
  explicit CarrierFinder(double sampleRate);
  ~CarrierFinder();
  CarrierFinder(const CarrierFinder&) = delete;
  CarrierFinder& operator=(const CarrierFinder&) = delete;

  void feed(std::span<const std::complex<float>> iq);
  // The carriers in the recent spectrum (the last several seconds), strongest first.
  std::vector<Carrier> recent() const;
  // The carrier nearest `offsetHz` (within `withinHz`) in the spectrum of
  // everything fed so far: its frequency measured over the whole stretch.
  std::optional<Carrier> measured(double offsetHz, double withinHz) const;
  double binHz() const;
  // Seconds of I/Q in the recent spectrum.
  double recentSeconds() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnolt::band
