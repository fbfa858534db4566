#include "listen/cycle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "listen/baseband.h"
#include "listen/fft.h"

namespace varnolt::listen {
namespace {

constexpr double kShortestCycleSeconds = 1.5;
constexpr double kLeastOverlap = 0.3;  // of the envelope, for a lag to count
constexpr double kLeastOverlapSeconds = 2;
constexpr double kLeastCorrelation = 0.2;   // of the lag-0 value
constexpr double kFundamentalShare = 0.75;  // a shorter lag this close to the best is the cycle
constexpr double kPartShare = 0.2;     // a half or third of the best lag this close is tried too
constexpr double kTrustedShare = 0.5;  // of a typical repetition's weight, to place the next from

// The mean over overlapping frames of x[i] * x[i + lag], by FFT.
std::vector<double> autocorrelation(std::span<const float> normalized) {
  const std::size_t n = normalized.size();
  double mean = 0;
  for (float x : normalized) mean += x;
  mean /= static_cast<double>(n);
  const std::size_t size = std::bit_ceil(2 * n);
  RealFft fft(size);
  std::vector<float> centred(n);
  for (std::size_t i = 0; i < n; ++i) centred[i] = static_cast<float>(normalized[i] - mean);
  const auto bins = fft.forward(centred);
  std::vector<std::complex<float>> power(bins.size());
  for (std::size_t k = 0; k < bins.size(); ++k) power[k] = std::norm(bins[k]);
  const auto back = fft.inverse(power);
  std::vector<double> acf(n);
  for (std::size_t lag = 0; lag < n; ++lag)
    acf[lag] = back[lag] / static_cast<double>(size) / static_cast<double>(n - lag);
  return acf;
}

// The sum of a[i] * b[i], in four running sums: one alone waits on each
// addition before the next, and the fold's matching spends its time here.
double dot(std::span<const double> a, std::span<const double> b) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::size_t i = 0;
  for (; i + 4 <= a.size(); i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < a.size(); ++i) s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}

}  // namespace

std::vector<double> findCycles(std::span<const float> normalized) {
  const std::size_t n = normalized.size();
  const auto shortest = static_cast<std::size_t>(kShortestCycleSeconds * kEnvelopeRate);
  const auto overlap = static_cast<std::size_t>(
      std::max(kLeastOverlap * static_cast<double>(n), kLeastOverlapSeconds * kEnvelopeRate));
  if (n < shortest + overlap + 2) return {};
  const std::size_t longest = n - overlap;
  const std::vector<double> acf = autocorrelation(normalized);
  if (acf[0] <= 0) return {};
  std::vector<std::size_t> peaks;
  for (std::size_t lag = shortest; lag < longest; ++lag)
    if (acf[lag] > acf[lag - 1] && acf[lag] >= acf[lag + 1] &&
        acf[lag] > kLeastCorrelation * acf[0])
      peaks.push_back(lag);
  if (peaks.empty()) return {};
  const std::size_t best =
      *std::ranges::max_element(peaks, {}, [&](std::size_t lag) { return acf[lag]; });
  const std::size_t fundamental = *std::ranges::find_if(
      peaks, [&](std::size_t lag) { return acf[lag] >= kFundamentalShare * acf[best]; });
  const auto refine = [&](std::size_t lag) {
    const double a = acf[lag - 1], b = acf[lag], c = acf[lag + 1];
    const double denominator = a - 2 * b + c;
    // The vertex of the parabola through the three, within half a lag: where
    // the middle one is no peak the vertex can lie anywhere, even below zero.
    const double offset = denominator < 0 ? 0.5 * (a - c) / denominator : 0.0;
    return static_cast<double>(lag) + std::clamp(offset, -0.5, 0.5);
  };
  std::vector<double> cycles{refine(fundamental)};
  if (best != fundamental) cycles.push_back(refine(best));
  // A half or a third of the best lag, where it peaks too: jitter and fading
  // can leave the true cycle's peak below the share asked of it, and fading
  // whose period is near two cycles lifts the peak at two. The fold decides.
  for (std::size_t parts = 2; parts <= 3; ++parts) {
    const std::size_t guess = best / parts, reach = guess / 25 + 1;
    if (guess < shortest + reach) break;
    std::size_t top = guess;
    for (std::size_t lag = guess - reach; lag <= guess + reach; ++lag)
      if (acf[lag] > acf[top]) top = lag;
    if (top != fundamental && acf[top] >= kPartShare * acf[best]) cycles.push_back(refine(top));
  }
  return cycles;
}

double refineCycle(std::span<const float> normalized, std::span<const float> weight, double cycle) {
  // The weighted spread of the folded profile: repetitions laid true add up,
  // laid askew they blur.
  const auto spread = [&](double length) {
    const auto bins = static_cast<std::size_t>(std::lround(length));
    std::vector<double> sum(bins, 0.0), total(bins, 0.0);
    double phase = 0;  // t modulo length, kept as t steps on
    for (std::size_t t = 0; t < normalized.size(); ++t) {
      auto b = static_cast<std::size_t>(phase);
      if (b >= bins) b -= bins;  // a length rounded down to `bins`
      sum[b] += static_cast<double>(weight[t]) * normalized[t];
      total[b] += weight[t];
      phase += 1;
      if (phase >= length) phase -= length;
    }
    double all = 0, weights = 0, squares = 0;
    for (std::size_t b = 0; b < bins; ++b) {
      if (total[b] <= 0) continue;
      all += sum[b];
      weights += total[b];
      squares += sum[b] * sum[b] / total[b];
    }
    return weights > 0 ? squares / weights - (all / weights) * (all / weights) : 0.0;
  };
  // With fewer repetitions the spread says more about the noise than the cycle.
  if (static_cast<double>(normalized.size()) < 3 * cycle) return cycle;
  double best = cycle, bestSpread = spread(cycle);
  for (double f = 0.97; f <= 1.03; f += 0.001) {
    const double s = spread(cycle * f);
    if (s > bestSpread) {
      bestSpread = s;
      best = cycle * f;
    }
  }
  return best;
}

std::ptrdiff_t Fold::frameOf(std::size_t r, std::size_t bin) const {
  const auto start = static_cast<std::ptrdiff_t>(std::lround(starts[r]));
  const std::size_t stretch = std::min(bin / kWarpFrames, warps[r].size() - 1);
  return start + warps[r][stretch] + static_cast<std::ptrdiff_t>(bin);
}

Fold foldCycles(std::span<const float> normalized, std::span<const float> weight, double cycle,
                std::size_t slack, double origin) {
  Fold fold;
  fold.cycle = cycle;
  const auto bins = static_cast<std::size_t>(std::lround(cycle));
  const std::size_t stretches = (bins + kWarpFrames - 1) / kWarpFrames;
  const auto n = static_cast<std::ptrdiff_t>(normalized.size());
  const auto repetitions = static_cast<std::ptrdiff_t>(std::ceil(static_cast<double>(n) / cycle));
  for (std::ptrdiff_t r = -1; r <= repetitions; ++r) {
    fold.starts.push_back(origin + static_cast<double>(r) * cycle);
    fold.warps.emplace_back(stretches, 0);
  }
  std::vector<double> values(normalized.size());
  for (std::size_t t = 0; t < values.size(); ++t)
    values[t] = static_cast<double>(weight[t]) * normalized[t];
  const auto value = [&](std::ptrdiff_t t) { return values[static_cast<std::size_t>(t)]; };
  // The profile less its mean, that the repetitions are matched against:
  // taken once a fill, not once a shift.
  std::vector<double> centred(bins);
  const auto fill = [&]() {
    std::vector<double> sum(bins, 0.0), total(bins, 0.0);
    for (std::size_t r = 0; r < fold.starts.size(); ++r) {
      for (std::size_t b = 0; b < bins; ++b) {
        const std::ptrdiff_t t = fold.frameOf(r, b);
        if (t < 0 || t >= n) continue;
        sum[b] += value(t);
        total[b] += weight[static_cast<std::size_t>(t)];
      }
    }
    fold.profile.assign(bins, 0.0f);
    for (std::size_t b = 0; b < bins; ++b)
      fold.profile[b] = total[b] > 0 ? static_cast<float>(sum[b] / total[b]) : 0.0f;
    const double mean =
        std::accumulate(fold.profile.begin(), fold.profile.end(), 0.0) / static_cast<double>(bins);
    for (std::size_t b = 0; b < bins; ++b) centred[b] = fold.profile[b] - mean;
  };
  // The shift of bins [from, to) of repetition r, within `reach` of `around`,
  // that matches the sum of all best.
  const auto bestShift = [&](std::size_t r, std::size_t from, std::size_t to, std::ptrdiff_t around,
                             std::ptrdiff_t reach) {
    const auto start = static_cast<std::ptrdiff_t>(std::lround(fold.starts[r]));
    double bestScore = -1e300;
    std::ptrdiff_t best = around;
    for (std::ptrdiff_t shift = around - reach; shift <= around + reach; ++shift) {
      // The bins whose frames lie inside the recording.
      const std::ptrdiff_t offset = start + shift;
      const auto first = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
          -offset, static_cast<std::ptrdiff_t>(from), static_cast<std::ptrdiff_t>(to)));
      const auto last = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
          n - offset, static_cast<std::ptrdiff_t>(first), static_cast<std::ptrdiff_t>(to)));
      const double score =
          last > first
              ? dot(std::span(centred).subspan(first, last - first),
                    std::span(values).subspan(
                        static_cast<std::size_t>(offset + static_cast<std::ptrdiff_t>(first)),
                        last - first))
              : 0.0;
      if (score > bestScore) {
        bestScore = score;
        best = shift;
      }
    }
    return best;
  };
  fill();
  if (slack == 0) return fold;
  const auto reach = static_cast<std::ptrdiff_t>(slack);
  // Each repetition moved as a whole, twice over; then each of its stretches.
  // The gaps between repeats wander and their wandering adds up, so each
  // repetition is looked for a cycle on from its neighbour, outwards from
  // the middle one.
  const std::size_t middle = fold.starts.size() / 2;
  const auto place = [&](std::size_t r, double guess) {
    fold.starts[r] = guess;
    fold.starts[r] = static_cast<double>(std::lround(guess) + bestShift(r, 0, bins, 0, reach));
  };
  // A repetition that weighs little (the bottom of a fade) is placed by its
  // noise: the next is looked for from the last one that weighed as much as
  // a typical one, so many cycles on.
  // (Each repetition's frames, unshifted yet: a running sum gives their weight.)
  std::vector<double> summed(normalized.size() + 1, 0.0), weighs(fold.starts.size(), 0.0);
  for (std::size_t t = 0; t < normalized.size(); ++t) summed[t + 1] = summed[t] + weight[t];
  for (std::size_t r = 0; r < fold.starts.size(); ++r) {
    const auto start = static_cast<std::ptrdiff_t>(std::lround(fold.starts[r]));
    const auto from = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(start, 0, n));
    const auto to = static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(start + static_cast<std::ptrdiff_t>(bins), 0, n));
    weighs[r] = summed[to] - summed[from];
  }
  std::vector<double> weighing;
  for (double w : weighs)
    if (w > 0) weighing.push_back(w);
  std::ranges::nth_element(weighing,
                           weighing.begin() + static_cast<std::ptrdiff_t>(weighing.size() / 2));
  const double typical = weighing.empty() ? 0 : weighing[weighing.size() / 2];
  const auto trusted = [&](std::size_t r) { return weighs[r] >= kTrustedShare * typical; };
  for (int pass = 0; pass < 2; ++pass) {
    place(middle, fold.starts[middle]);
    std::size_t anchor = middle;
    for (std::size_t r = middle + 1; r < fold.starts.size(); ++r) {
      place(r, fold.starts[anchor] + static_cast<double>(r - anchor) * cycle);
      if (trusted(r)) anchor = r;
    }
    anchor = middle;
    for (std::size_t r = middle; r-- > 0;) {
      place(r, fold.starts[anchor] - static_cast<double>(anchor - r) * cycle);
      if (trusted(r)) anchor = r;
    }
    fill();
  }
  for (std::size_t r = 0; r < fold.starts.size(); ++r)
    for (std::size_t k = 0; k < stretches; ++k)
      fold.warps[r][k] = bestShift(r, k * kWarpFrames, std::min(bins, (k + 1) * kWarpFrames), 0,
                                   std::max<std::ptrdiff_t>(1, reach * 2 / 3));
  fill();
  return fold;
}

}  // namespace varnolt::listen
