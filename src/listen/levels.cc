#include "listen/levels.h"

#include <algorithm>
#include <cmath>

#include "listen/baseband.h"

namespace varnolt::listen {
namespace {

// Fading is slow beside the keying but not beside a window that holds both
// levels: a fade of 20 dB every 4 s moves the level by 15 dB a second. Each
// window is therefore short, and each level in it fitted as a line in dB.
constexpr double kBlockSeconds = 0.25;
constexpr double kReachSeconds = 0.75;  // each way
constexpr double kSmoothSeconds = 0.5;  // each way, over blocks
constexpr double kClearOfNoise =
    3.5;  // a window whose upper level is below this many times the noise holds no tone
constexpr double kClearOfLow = 3;        // nor one whose two levels are this close: it is all tone
constexpr double kLeastShare = 0.08;     // nor one where either level holds fewer of its frames
// Of the largest, so no stretch is amplified without end: below a deep fade's
// bottom (20 dB), where the tone is still the tone.
constexpr double kLeastContrast = 0.01;
constexpr double kLeastOverNoise = 1;  // nor where the tone would be below the noise
constexpr double kSteepestFade = 16;     // dB a second: 20 dB every 4 s at its steepest
constexpr double kSlopeSpan = 0.02;      // s^2: a slope's samples spread over less count for less
constexpr double kNoiseLike = 2;  // a lower level within this of the noise is the noise: it does not fade

struct TwoLevels {
  double low, high;  // power at the window's centre
  double lowShare;   // of the window's frames
};

// A line in dB through the samples of one level, by least squares, its
// slope no steeper than a fade; and that level's power at the centre, the
// mean of its samples with the line's slope taken out (a mean in dB would
// sit below the mean power of noise).
struct Line {
  double atCentre = 0, slope = 0, power = 0;
};

Line fitLine(std::span<const double> t, std::span<const double> db, std::span<const float> power,
             const std::vector<bool>& member, bool upper) {
  double n = 0, st = 0, sd = 0, stt = 0, std_ = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (member[i] != upper) continue;
    n += 1;
    st += t[i];
    sd += db[i];
    stt += t[i] * t[i];
    std_ += t[i] * db[i];
  }
  Line line;
  if (n == 0) return line;
  // Samples bunched at one end of the window say little of a slope, and
  // that little, carried to the centre, would move the level far: the slope
  // is drawn towards flat the less time its samples span.
  const double spread = stt - st * st / n;
  line.slope = (std_ - st * sd / n) / (spread + kSlopeSpan * n);
  line.slope = std::clamp(line.slope, -kSteepestFade, kSteepestFade);
  line.atCentre = (sd - line.slope * st) / n;
  double sum = 0;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (member[i] == upper) sum += power[i] * std::pow(10.0, -line.slope * t[i] / 10);
  line.power = sum / n;
  return line;
}

// Two levels, each a line in dB, the samples split between them by which is
// nearer, until the split settles.
TwoLevels splitLevels(std::span<const double> t, std::span<const float> power) {
  const std::size_t n = t.size();
  std::vector<double> db(n);
  for (std::size_t i = 0; i < n; ++i) db[i] = 10 * std::log10(std::max(power[i], 1e-30f));
  std::vector<double> sorted = db;
  std::ranges::sort(sorted);
  const double threshold = (sorted[n / 20] + sorted[n * 19 / 20]) / 2;
  std::vector<bool> upper(n);
  for (std::size_t i = 0; i < n; ++i) upper[i] = db[i] > threshold;
  Line low, high;
  double uppers = 0;
  for (int pass = 0; pass < 8; ++pass) {
    uppers = static_cast<double>(std::ranges::count(upper, true));
    if (uppers == 0 || uppers == static_cast<double>(n)) break;
    low = fitLine(t, db, power, upper, false);
    high = fitLine(t, db, power, upper, true);
    bool moved = false;
    for (std::size_t i = 0; i < n; ++i) {
      const double middle = (low.atCentre + high.atCentre + (low.slope + high.slope) * t[i]) / 2;
      const bool above = db[i] > middle;
      moved = moved || above != upper[i];
      upper[i] = above;
    }
    if (!moved) break;
  }
  if (uppers == 0 || uppers == static_cast<double>(n)) {
    const Line one = fitLine(t, db, power, upper, uppers > 0);
    return {one.power, one.power, uppers > 0 ? 0.0 : 1.0};
  }
  return {low.power, high.power, 1 - uppers / static_cast<double>(n)};
}

// The power at the window's centre as one level: a line in dB through all of it.
double oneLevel(std::span<const double> t, std::span<const float> power) {
  std::vector<double> db(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) db[i] = 10 * std::log10(std::max(power[i], 1e-30f));
  const std::vector<bool> all(t.size(), true);
  return fitLine(t, db, power, all, true).power;
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

}  // namespace

std::vector<float> boxcar(std::span<const float> x, std::size_t width, bool circular) {
  const std::size_t n = x.size();
  std::vector<float> out(n, 0.0f);
  if (n == 0) return out;
  width = std::max<std::size_t>(1, std::min(width, n));
  const auto half = static_cast<std::ptrdiff_t>(width / 2);
  const auto size = static_cast<std::ptrdiff_t>(n);
  const auto at = [&](std::ptrdiff_t i) -> double {
    if (circular) return x[static_cast<std::size_t>(((i % size) + size) % size)];
    return x[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, size - 1))];
  };
  double sum = 0;
  for (std::ptrdiff_t i = -half; i < -half + static_cast<std::ptrdiff_t>(width); ++i) sum += at(i);
  for (std::ptrdiff_t i = 0; i < size; ++i) {
    out[static_cast<std::size_t>(i)] = static_cast<float>(sum / static_cast<double>(width));
    sum += at(i - half + static_cast<std::ptrdiff_t>(width)) - at(i - half);
  }
  return out;
}

Levels localLevels(std::span<const float> smooth, double noise) {
  Levels levels;
  const std::size_t n = smooth.size();
  if (n == 0) return levels;
  const auto block = static_cast<std::size_t>(kBlockSeconds * kEnvelopeRate);
  const auto reach = static_cast<std::size_t>(kReachSeconds * kEnvelopeRate);
  const std::size_t blocks = (n + block - 1) / block;
  std::vector<double> lows(blocks), highs(blocks), means(blocks), lowShares(blocks);
  std::vector<float> values;
  std::vector<double> times;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t centre = std::min(n - 1, b * block + block / 2);
    const std::size_t from = centre > reach ? centre - reach : 0;
    const std::size_t to = std::min(n, centre + reach);
    values.clear();
    times.clear();
    for (std::size_t i = from; i < to; i += 2) {
      values.push_back(smooth[i]);
      times.push_back((static_cast<double>(i) - static_cast<double>(centre)) / kEnvelopeRate);
    }
    means[b] = oneLevel(times, values);
    const TwoLevels two = splitLevels(times, values);
    lows[b] = two.low;
    highs[b] = two.high;
    lowShares[b] = two.lowShare;
  }
  // A window that holds no tone (a long gap, a deep fade) takes its levels
  // from the nearest windows that do.
  std::vector<bool> valid(blocks);
  bool anyValid = false;
  for (std::size_t b = 0; b < blocks; ++b) {
    valid[b] = highs[b] >= kClearOfNoise * noise && highs[b] >= kClearOfLow * lows[b] &&
               lowShares[b] >= kLeastShare && lowShares[b] <= 1 - kLeastShare;
    anyValid = anyValid || valid[b];
  }
  if (anyValid) {
    // Outwards from the windows that hold both levels, one block at a time:
    // a window of one level is still the measure of that level, all tone (a
    // negative's long tone through a fade) or all silence, and fading is slow
    // enough that its level lies nearer the same level next door. The other
    // level follows the fade, as a negative's lower tone does, unless it is
    // the noise.
    std::vector<bool> done = valid;
    for (bool grew = true; grew;) {
      grew = false;
      std::vector<bool> next = done;
      for (std::size_t b = 0; b < blocks; ++b) {
        if (done[b]) continue;
        const bool fromBefore = b > 0 && done[b - 1];
        const bool fromAfter = b + 1 < blocks && done[b + 1];
        if (!fromBefore && !fromAfter) continue;
        const std::size_t from = fromBefore ? b - 1 : b + 1;
        const double mean = std::max(means[b], 1e-30);
        const double low = std::max(lows[from], 1e-30);
        const bool lowIsNoise = low <= kNoiseLike * noise;
        if (std::abs(std::log(mean / highs[from])) < std::abs(std::log(mean / low))) {
          highs[b] = mean;
          lows[b] = lowIsNoise ? std::min(low, mean) : std::max(noise, mean * low / highs[from]);
        } else {
          lows[b] = mean;
          highs[b] = std::max(highs[from], mean);
        }
        next[b] = true;
        grew = true;
      }
      done = std::move(next);
    }
  }
  // A median over neighbouring blocks steadies both levels.
  const auto spread = static_cast<std::ptrdiff_t>(kSmoothSeconds / kBlockSeconds);
  std::vector<double> low(blocks), high(blocks), share;
  for (std::size_t b = 0; b < blocks; ++b) {
    const auto from = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(b) - spread));
    const std::size_t to = std::min(blocks, b + static_cast<std::size_t>(spread) + 1);
    low[b] = median({lows.begin() + static_cast<std::ptrdiff_t>(from),
                     lows.begin() + static_cast<std::ptrdiff_t>(to)});
    high[b] = median({highs.begin() + static_cast<std::ptrdiff_t>(from),
                      highs.begin() + static_cast<std::ptrdiff_t>(to)});
    if (high[b] > 0) share.push_back((high[b] - low[b]) / high[b]);
  }
  double largest = 0;
  for (std::size_t b = 0; b < blocks; ++b) largest = std::max(largest, high[b] - low[b]);
  levels.keyedShare = share.empty() ? 0 : median(share);
  levels.highLevel = median(high);
  levels.low.resize(n);
  levels.contrast.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Linear between block centres.
    const double position = std::clamp((static_cast<double>(i) - block / 2.0) / block, 0.0,
                                       static_cast<double>(blocks - 1));
    const auto b = static_cast<std::size_t>(position);
    const std::size_t next = std::min(b + 1, blocks - 1);
    const double t = position - static_cast<double>(b);
    const double lowHere = low[b] * (1 - t) + low[next] * t;
    const double contrastHere = (high[b] - low[b]) * (1 - t) + (high[next] - low[next]) * t;
    levels.low[i] = static_cast<float>(lowHere);
    levels.contrast[i] =
        static_cast<float>(std::max({contrastHere, largest * kLeastContrast, kLeastOverNoise * noise}));
  }
  return levels;
}

Levels levelsFromStates(std::span<const float> smooth, std::span<const std::uint8_t> keyed) {
  const std::size_t n = smooth.size();
  Levels levels;
  levels.low.resize(n);
  levels.contrast.resize(n);
  // Prefix sums of each kind's power and count, for means over any reach.
  std::vector<double> sumKeyed(n + 1, 0), countKeyed(n + 1, 0), sumOther(n + 1, 0),
      countOther(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const bool on = keyed[i] == kKeyed, off = keyed[i] == kUnkeyed;
    sumKeyed[i + 1] = sumKeyed[i] + (on ? smooth[i] : 0);
    countKeyed[i + 1] = countKeyed[i] + (on ? 1 : 0);
    sumOther[i + 1] = sumOther[i] + (off ? smooth[i] : 0);
    countOther[i + 1] = countOther[i] + (off ? 1 : 0);
  }
  const auto meanNear = [&](const std::vector<double>& sum, const std::vector<double>& count,
                            std::size_t i) {
    // The nearest second each way, or wider where it holds too few frames of the kind.
    for (double reach : {1.0, 3.0, 10.0, 1e9}) {
      const auto frames = static_cast<std::size_t>(std::min(reach * kEnvelopeRate, 1e9));
      const std::size_t from = i > frames ? i - frames : 0, to = std::min(n, i + frames + 1);
      const double c = count[to] - count[from];
      if (c >= 0.25 * kEnvelopeRate) return (sum[to] - sum[from]) / c;
    }
    return 0.0;
  };
  std::vector<double> share;
  double largest = 0;
  std::vector<double> high(n);
  for (std::size_t i = 0; i < n; ++i) {
    high[i] = meanNear(sumKeyed, countKeyed, i);
    levels.low[i] = static_cast<float>(meanNear(sumOther, countOther, i));
    largest = std::max(largest, high[i] - levels.low[i]);
  }
  for (std::size_t i = 0; i < n; ++i)
    levels.contrast[i] =
        static_cast<float>(std::max(high[i] - levels.low[i], largest * kLeastContrast));
  std::vector<double> highs(high.begin(), high.end());
  levels.highLevel = highs.empty() ? 0 : median(highs);
  return levels;
}

}  // namespace varnolt::listen
