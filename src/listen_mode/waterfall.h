// The screen's waterfall: the passband from 200 to 3000 Hz across, one row of
// levels for each stretch of audio, the newest first.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <vector>

#include "listen_mode/short_spectrum.h"

namespace varnolt {

constexpr double kWaterfallLowHz = 200;
constexpr double kWaterfallHighHz = 3000;

class Waterfall {
 public:
  // `columns` across the passband, `rows` kept, a row for each `rowSeconds`.
  Waterfall(double sampleRate, int columns, int rows, double rowSeconds);

  void feed(std::span<const float> samples);
  // Each row's levels above its own noise floor, in dB, the newest row first.
  const std::deque<std::vector<float>>& rows() const { return rows_; }
  // The column a pitch falls in, or -1 outside the passband.
  int columnOf(double hz) const;

 private:
  void spectrumDone();
  void rowDone();

  double rate_;
  int columns_;
  std::size_t rowsKept_;
  std::size_t spectraPerRow_;
  ShortSpectrum spectrum_;
  std::vector<float> pending_;  // samples not yet in a spectrum
  std::vector<float> peak_;     // the loudest of each column in the row being made
  std::size_t spectra_ = 0;
  std::deque<std::vector<float>> rows_;
};

}  // namespace varnolt
