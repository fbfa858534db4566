/*
 * Turns a stream of audio samples into rows of levels, one value per screen column. Samples gather
 * until they fill a spectrum window, each spectrum raises the peaks of the columns its bins fall
 * in, and after a set number of spectra those peaks become a row. What doesn't fill a window waits
 * for the next call, so the block sizes fed in don't change the rows.
 */
#include "listen_mode/waterfall.h"

#include <algorithm>
#include <cmath>

namespace varnolt {
namespace {

// About 23 Hz a bin at 48 kHz, finer than a column of an 80-column screen.
constexpr double kSpectrumSeconds = 1.0 / 24;

// The smallest power of two not below `samples`, and at least 64: 48 kHz asks for 2000 and gets
// 2048.
std::size_t powerOfTwoAbove(double samples) {
  std::size_t size = 64;
  while (static_cast<double>(size) < samples) size *= 2;
  return size;
}

}  // namespace

Waterfall::Waterfall(double sampleRate, int columns, int rows, double rowSeconds)
    : rate_(sampleRate),
      columns_(columns),
      rowsKept_(static_cast<std::size_t>(rows)),
      spectraPerRow_(static_cast<std::size_t>(
          std::max(1.0, std::round(rowSeconds / kSpectrumSeconds)))),
      spectrum_(powerOfTwoAbove(sampleRate * kSpectrumSeconds),
                powerOfTwoAbove(sampleRate * kSpectrumSeconds)),
      peak_(static_cast<std::size_t>(columns), 0.0F) {
  pending_.reserve(spectrum_.windowSamples());
}

int Waterfall::columnOf(double hz) const {
  // The upper edge is excluded because it would give `columns_`, one past the end of `peak_`. With
  // 80 columns, 1600 Hz falls in column 40.
  if (hz < kWaterfallLowHz || hz >= kWaterfallHighHz) return -1;
  return static_cast<int>((hz - kWaterfallLowHz) / (kWaterfallHighHz - kWaterfallLowHz) *
                          columns_);
}

void Waterfall::feed(std::span<const float> samples) {
  const std::size_t window = spectrum_.windowSamples();
  while (!samples.empty()) {
    const std::size_t take = std::min(window - pending_.size(), samples.size());
    pending_.insert(pending_.end(), samples.begin(),
                    samples.begin() + static_cast<std::ptrdiff_t>(take));
    samples = samples.subspan(take);
    if (pending_.size() == window) spectrumDone();
  }
}

void Waterfall::spectrumDone() {
  const std::span<const float> power = spectrum_.power(pending_);
  pending_.clear();
  const double hzPerBin = rate_ / static_cast<double>(spectrum_.size());
  for (std::size_t bin = 1; bin < power.size(); ++bin) {
    const int column = columnOf(static_cast<double>(bin) * hzPerBin);
    if (column < 0) continue;
    float& peak = peak_[static_cast<std::size_t>(column)];
    peak = std::max(peak, power[bin]);
  }
  if (++spectra_ == spectraPerRow_) rowDone();
}

void Waterfall::rowDone() {
  spectra_ = 0;
  std::vector<float> row(peak_.size());
  // The tiny addend keeps the logarithm finite: a column with no power reads -200 dB.
  for (std::size_t c = 0; c < row.size(); ++c)
    row[c] = static_cast<float>(10 * std::log10(peak_[c] + 1e-20));
  // The row's median column stands for its noise.
  std::vector<float> sorted = row;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  // Never more than 45 dB below the row's loudest, so that the faint skirts
  // of a strong tone over digital silence stay dark.
  const float loudest = *std::max_element(row.begin(), row.end());
  // With the loudest at -20 dB and the median at -90, the floor is -65, so levels run up to 45 and
  // quieter columns go negative.
  const float floor = std::max(sorted[sorted.size() / 2], loudest - 45);
  for (float& level : row) level -= floor;
  rows_.push_front(std::move(row));
  if (rows_.size() > rowsKept_) rows_.pop_back();
  std::fill(peak_.begin(), peak_.end(), 0.0F);
}

}  // namespace varnolt
