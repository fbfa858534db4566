/*
 * Finds tones by averaging the power spectrum of the samples, taking the median of the searched
 * band as the noise floor and keeping the peaks that stand clear of it. averageSpectrum supplies
 * power per Hz for each bin, and findTones smooths it, picks peaks, then goes back to the
 * unsmoothed bins to place each pitch between bins. Too few samples or a floor of zero give a
 * result without tones.
 */
#include "listen/tone_search.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "listen/fft.h"

namespace varnolt::listen {
namespace {

constexpr double kLowestHz = 200, kHighestHz = 3000;
constexpr std::size_t kFrame = 4096;  // about 2 Hz a bin at the working rate
constexpr double kClearDb = 5;        // a peak this far above the floor is a tone
constexpr double kApartHz = 50;       // closer peaks are one tone's keying sidebands
constexpr std::size_t kMaxTones = 8;

// Welch's average of Hann-windowed frames, as one-sided power per Hz.
std::vector<double> averageSpectrum(std::span<const float> samples, double rate) {
  RealFft fft(kFrame);
  std::vector<float> window(kFrame), frame(kFrame);
  double windowPower = 0;
  for (std::size_t i = 0; i < kFrame; ++i) {
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / kFrame));
    windowPower += window[i] * window[i];
  }
  std::vector<double> power(kFrame / 2 + 1, 0.0);
  std::size_t frames = 0;
  // Frames overlap by half and a tail shorter than a frame is dropped: 8192 samples give three
  // frames, fewer than 4096 give none.
  for (std::size_t start = 0; start + kFrame <= samples.size(); start += kFrame / 2, ++frames) {
    for (std::size_t i = 0; i < kFrame; ++i) frame[i] = samples[start + i] * window[i];
    const auto bins = fft.forward(frame);
    for (std::size_t k = 0; k < bins.size(); ++k) power[k] += std::norm(bins[k]);
  }
  if (frames == 0) return {};
  // The 2 folds the negative frequencies in, and dividing by windowPower undoes what the window
  // took away.
  for (double& p : power) p *= 2 / (static_cast<double>(frames) * rate * windowPower);
  return power;
}

}  // namespace

ToneSearch findTones(std::span<const float> samples, double rate) {
  ToneSearch search;
  const std::vector<double> power = averageSpectrum(samples, rate);
  if (power.empty()) return search;
  const double binHz = rate / kFrame;
  const auto bin = [&](double hz) { return static_cast<std::size_t>(std::lround(hz / binHz)); };
  // Stopping three short of the size keeps k + 2, and later top + 1, inside the spectrum.
  const std::size_t low = bin(kLowestHz), high = std::min(bin(kHighestHz), power.size() - 3);

  // Keyed tones spread over a few bins: sum five.
  std::vector<double> smooth(power.size(), 0.0);
  for (std::size_t k = 2; k + 2 < power.size(); ++k)
    for (std::size_t j = k - 2; j <= k + 2; ++j) smooth[k] += power[j];
  std::vector<double> band(smooth.begin() + static_cast<std::ptrdiff_t>(low),
                           smooth.begin() + static_cast<std::ptrdiff_t>(high));
  // The median hardly moves for a few strong tones, where a mean would rise with them.
  std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2),
                   band.end());
  const double floor = band[band.size() / 2];
  // The floor is a sum of five bins, so a fifth of it is the density of one.
  search.noiseDensity = floor / 5;
  if (floor <= 0) return search;

  const auto apart = static_cast<std::size_t>(kApartHz / binHz);
  std::vector<std::size_t> peaks;
  for (std::size_t k = low; k < high; ++k) {
    if (smooth[k] < floor * std::pow(10.0, kClearDb / 10)) continue;
    const std::size_t from = k > apart ? k - apart : 0;
    const std::size_t to = std::min(k + apart, smooth.size() - 1);
    // The range includes k itself, so the comparison has to allow equality.
    if (std::all_of(smooth.begin() + static_cast<std::ptrdiff_t>(from),
                    smooth.begin() + static_cast<std::ptrdiff_t>(to) + 1,
                    [&](double s) { return s <= smooth[k]; }))
      peaks.push_back(k);
  }
  std::ranges::sort(peaks, [&](std::size_t a, std::size_t b) { return smooth[a] > smooth[b]; });
  for (std::size_t k : peaks) {
    if (search.tones.size() == kMaxTones) break;
    // The strongest bin near the peak, and a parabola through it and its neighbours.
    std::size_t top = k;
    for (std::size_t j = k - 2; j <= k + 2; ++j)
      if (power[j] > power[top]) top = j;
    const double a = std::log(power[top - 1] + 1e-30), b = std::log(power[top] + 1e-30),
                 c = std::log(power[top + 1] + 1e-30);
    const double denominator = a - 2 * b + c;
    // Only a negative denominator means a summit. With a = 1, b = 3, c = 2 it is -3, and the
    // offset is 0.17 of a bin towards c.
    const double offset = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0;
    search.tones.push_back(
        {(static_cast<double>(top) + offset) * binHz, 10 * std::log10(smooth[k] / floor)});
  }
  return search;
}

}  // namespace varnolt::listen
