#include "listen/levels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
constexpr double kClearOfLow = 3;     // nor one whose two levels are this close: it is all tone
constexpr double kLeastShare = 0.15;  // nor one where either level holds fewer of its frames
// Of the largest, so no stretch is amplified without end: below a deep fade's
// bottom (20 dB), where the tone is still the tone.
constexpr double kLeastContrast = 0.01;
constexpr double kLeastOverNoise = 1;    // nor where the tone would be below the noise
constexpr double kSteepestFade = 16;     // dB a second: 20 dB every 4 s at its steepest
constexpr double kFadeCheckSeconds = 1;  // windows this near are held to the steepest fade
constexpr double kSlopeSpan = 0.02;      // s^2: a slope's samples spread over less count for less
constexpr double kSharpestBend = 25;     // dB a second squared: 20 dB every 4 s at its bottom
constexpr double kBendSpan = 0.003;      // s^4: the same for the bend
constexpr double kSharpestTwist = 8;     // dB a second cubed: the same fade where it turns fastest
constexpr double kTwistSpan = 0.002;     // s^6
// A window that keeps this close to one curve is one level, however far apart
// a split would put its halves.
constexpr double kOneLevelDb = 2.5;
constexpr double kUnderNoise = 0.1, kUnderLoudest = 1e-5;
constexpr double kLeastFadingSeconds = 20;
constexpr double kFadesAtLeastDb = 6;  // between the keyed level's tenth and ninetieth percentiles
constexpr double kApartDb = 1.5;       // the steady and the fading keyed levels part by this
constexpr double kCoreDb = 6;          // samples this near their level's curve fit it
constexpr double kOnCurveDb = 3;       // and this near lie on it
constexpr double kNoiseLike =
    2;  // a lower level within this of the noise is the noise: it does not fade

// 10^(db/10), as exp: the fits take it for every sample.
double fromDb(double db) { return std::exp(db * (std::numbers::ln10 / 10)); }

struct TwoLevels {
  double low, high;      // power at the window's centre
  double lowShare;       // of the window's frames
  double lowDb, highDb;  // the curves at the centre, the samples near them only
};

// Each level of a window a line in dB, and the fade's bend shared by both: a
// fade's bottom seen through a window whose ends stand up to 7 dB higher
// would otherwise read as two levels, or lift a line's middle off the bottom.
struct Fit {
  double atCentre[2] = {0, 0}, slope[2] = {0, 0}, bend = 0, twist = 0;
  double power[2] = {0, 0};  // each level's power at the centre, once added
  double trend(int level, double t) const {
    return slope[level] * t + bend * t * t + twist * t * t * t;
  }
};

// Gaussian elimination with partial pivoting, in place.
template <std::size_t N>
void solve(double (&a)[N][N], double (&b)[N]) {
  for (std::size_t col = 0; col < N; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < N; ++row)
      if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    if (std::abs(a[col][col]) < 1e-12) continue;
    for (std::size_t row = col + 1; row < N; ++row) {
      const double f = a[row][col] / a[col][col];
      for (std::size_t k = col; k < N; ++k) a[row][k] -= f * a[col][k];
      b[row] -= f * b[col];
    }
  }
  for (std::size_t col = N; col-- > 0;) {
    double sum = b[col];
    for (std::size_t k = col + 1; k < N; ++k) sum -= a[col][k] * b[k];
    b[col] = std::abs(a[col][col]) < 1e-12 ? 0 : sum / a[col][col];
  }
}

// Least squares in dB, each sample on its level's curve. Samples bunched at
// one end of the window say little of a slope, and that little, carried to
// the centre, would move the level far: slopes and bend are drawn towards
// flat the less their samples span, and never steeper than a fade. The
// samples are all of them, or those of `core`. The curves only: most fits
// are steps towards a split, and their powers are never asked for.
Fit fitLevels(std::span<const double> t, std::span<const double> db, const std::vector<bool>& upper,
              const std::vector<bool>& core = {}) {
  constexpr std::size_t kBend = 4, kTwist = 5;
  // Each row is (level 0: 1, t; level 1: 1, t; both: t^2, t^3): the normal
  // equations are sums of t's powers and of db times them, per level.
  double tPower[2][7] = {}, dbPower[2][4] = {};
  const auto used = [&](std::size_t i) { return core.empty() || core[i]; };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!used(i)) continue;
    const int level = upper[i] ? 1 : 0;
    double p = 1;
    for (std::size_t k = 0; k < 7; ++k, p *= t[i]) {
      tPower[level][k] += p;
      if (k < 4) dbPower[level][k] += p * db[i];
    }
  }
  const double count[2] = {tPower[0][0], tPower[1][0]};
  double a[6][6] = {}, b[6] = {};
  for (std::size_t level = 0; level < 2; ++level) {
    const std::size_t at = 2 * level;
    const double* s = tPower[level];
    a[at][at] = s[0];
    a[at][at + 1] = a[at + 1][at] = s[1];
    a[at + 1][at + 1] = s[2];
    a[at][kBend] = a[kBend][at] = s[2];
    a[at][kTwist] = a[kTwist][at] = s[3];
    a[at + 1][kBend] = a[kBend][at + 1] = s[3];
    a[at + 1][kTwist] = a[kTwist][at + 1] = s[4];
    b[at] = dbPower[level][0];
    b[at + 1] = dbPower[level][1];
  }
  a[kBend][kBend] = tPower[0][4] + tPower[1][4];
  a[kBend][kTwist] = a[kTwist][kBend] = tPower[0][5] + tPower[1][5];
  a[kTwist][kTwist] = tPower[0][6] + tPower[1][6];
  b[kBend] = dbPower[0][2] + dbPower[1][2];
  b[kTwist] = dbPower[0][3] + dbPower[1][3];
  for (int level = 0; level < 2; ++level) {
    const auto at = static_cast<std::size_t>(2 * level);
    if (count[level] == 0) a[at][at] = a[at + 1][at + 1] = 1;  // no level: its curve stays at 0
    a[at + 1][at + 1] += kSlopeSpan * count[level];
  }
  const double samples = count[0] + count[1];
  a[kBend][kBend] += kBendSpan * samples;
  a[kTwist][kTwist] += kTwistSpan * samples;
  solve(a, b);
  Fit fit;
  fit.bend = std::clamp(b[kBend], -kSharpestBend, kSharpestBend);
  fit.twist = std::clamp(b[kTwist], -kSharpestTwist, kSharpestTwist);
  for (int level = 0; level < 2; ++level)
    fit.slope[level] =
        std::clamp(b[static_cast<std::size_t>(2 * level + 1)], -kSteepestFade, kSteepestFade);
  double sums[2] = {0, 0};
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!used(i)) continue;
    const int level = upper[i] ? 1 : 0;
    sums[level] += db[i] - fit.trend(level, t[i]);
  }
  for (int level = 0; level < 2; ++level)
    if (count[level] > 0) fit.atCentre[level] = sums[level] / count[level];
  return fit;
}

// Each level's power at the centre, of the samples its curves were fitted
// to: the mean of their power with the trend taken out (a mean in dB would
// sit below the mean power of noise).
void addPowers(Fit& fit, std::span<const double> t, std::span<const float> power,
               const std::vector<bool>& upper, const std::vector<bool>& core = {}) {
  double powers[2] = {0, 0}, counts[2] = {0, 0};
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!core.empty() && !core[i]) continue;
    const int level = upper[i] ? 1 : 0;
    powers[level] += power[i] * fromDb(-fit.trend(level, t[i]));
    counts[level] += 1;
  }
  for (int level = 0; level < 2; ++level)
    if (counts[level] > 0) fit.power[level] = powers[level] / counts[level];
}

// The root mean square of the samples about their level's curve.
double spreadOf(const Fit& fit, std::span<const double> t, std::span<const double> db,
                const std::vector<bool>& upper) {
  double squares = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const int level = upper[i] ? 1 : 0;
    const double miss = db[i] - fit.atCentre[level] - fit.trend(level, t[i]);
    squares += miss * miss;
  }
  return t.empty() ? 0 : std::sqrt(squares / static_cast<double>(t.size()));
}

// In dB, no lower than a little under the noise nor far under the window's
// loudest: a clean recording's silence, or a filter's tail, would otherwise
// lie hundreds of dB down and weigh on every curve.
std::vector<double> decibels(std::span<const float> power, double noise) {
  std::vector<float> sorted(power.begin(), power.end());
  const auto top = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() * 19 / 20);
  std::ranges::nth_element(sorted, top);
  const double floor = std::max({kUnderNoise * noise, kUnderLoudest * *top, 1e-30});
  std::vector<double> db(power.size());
  for (std::size_t i = 0; i < power.size(); ++i)
    db[i] = 10 * std::log10(std::max(static_cast<double>(power[i]), floor));
  return db;
}

// The window as one level, a curve fitted again to the samples near it: its
// power at the centre, and the share of samples on it. A fade's turn with
// the end of a mark in a corner splits into two levels as readily as keying
// does, but keying leaves many samples off any one curve; and the few off
// it (a lone dot beside a long silence) are no part of the level.
struct OneLevel {
  Fit fit;
  double onShare = 0;
};

OneLevel oneLevel(std::span<const double> t, std::span<const double> db,
                  std::span<const float> power) {
  const std::vector<bool> all(t.size(), true);
  OneLevel one{fitLevels(t, db, all)};
  const double spread = spreadOf(one.fit, t, db, all);
  std::vector<bool> near(t.size()), fittedTo;  // fittedTo: the samples of the last fit, if not all
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < t.size(); ++i)
      near[i] = std::abs(db[i] - one.fit.atCentre[1] - one.fit.trend(1, t[i])) < kCoreDb;
    if (std::ranges::count(near, true) == 0) break;
    one.fit = fitLevels(t, db, all, near);
    fittedTo = near;
  }
  addPowers(one.fit, t, power, all, fittedTo);
  double on = 0;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (std::abs(db[i] - one.fit.atCentre[1] - one.fit.trend(1, t[i])) < kOnCurveDb) on += 1;
  one.onShare = spread < kOneLevelDb ? 1 : on / static_cast<double>(t.size());
  return one;
}

// Two levels, the samples split between them by which curve is nearer,
// until the split settles.
TwoLevels splitLevels(std::span<const double> t, std::span<const double> db,
                      std::span<const float> power) {
  const std::size_t n = t.size();
  std::vector<double> sorted(db.begin(), db.end());
  const auto lowEnd = sorted.begin() + static_cast<std::ptrdiff_t>(n / 20);
  const auto highEnd = sorted.begin() + static_cast<std::ptrdiff_t>(n * 19 / 20);
  std::ranges::nth_element(sorted, highEnd);
  std::nth_element(sorted.begin(), lowEnd, highEnd);
  const double threshold = (*lowEnd + *highEnd) / 2;
  std::vector<bool> upper(n);
  for (std::size_t i = 0; i < n; ++i) upper[i] = db[i] > threshold;
  Fit fit;
  std::vector<bool> fittedUpper;  // the split the last fit was made to
  double uppers = 0;
  for (int pass = 0; pass < 8; ++pass) {
    uppers = static_cast<double>(std::ranges::count(upper, true));
    if (uppers == 0 || uppers == static_cast<double>(n)) break;
    fit = fitLevels(t, db, upper);
    fittedUpper = upper;
    bool moved = false;
    for (std::size_t i = 0; i < n; ++i) {
      const double middle =
          (fit.atCentre[0] + fit.trend(0, t[i]) + fit.atCentre[1] + fit.trend(1, t[i])) / 2;
      const bool above = db[i] > middle;
      moved = moved || above != upper[i];
      upper[i] = above;
    }
    if (!moved) break;
  }
  if (uppers == 0 || uppers == static_cast<double>(n)) {
    const Fit one = oneLevel(t, db, power).fit;
    return {one.power[1], one.power[1], uppers > 0 ? 0.0 : 1.0, one.atCentre[1], one.atCentre[1]};
  }
  // Once more through the samples near their curves only: a tone's edges lie
  // between the two, anywhere in the window, and tilt whichever curve they fall to.
  std::vector<bool> core(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int level = upper[i] ? 1 : 0;
    core[i] = std::abs(db[i] - fit.atCentre[level] - fit.trend(level, t[i])) < kCoreDb;
  }
  Fit again = fitLevels(t, db, upper, core);
  addPowers(again, t, power, upper, core);
  if (again.power[0] > 0 && again.power[1] > 0)
    fit = again;
  else
    addPowers(fit, t, power, fittedUpper);
  // The curves found, each level's power is the mean of the samples on its
  // side of their middle in power, not in dB: a tone's edges, tens of dB
  // above a clean silence, would otherwise pull its keyed level down.
  double sums[2] = {0, 0}, counts[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    double at[2];
    for (int level = 0; level < 2; ++level)
      at[level] = fit.power[level] * fromDb(fit.trend(level, t[i]));
    const int level = power[i] > (at[0] + at[1]) / 2 ? 1 : 0;
    sums[level] += power[i] * fit.power[level] / std::max(at[level], 1e-30);
    counts[level] += 1;
  }
  if (counts[0] == 0 || counts[1] == 0)
    return {fit.power[0], fit.power[1], 1 - uppers / static_cast<double>(n), fit.atCentre[0],
            fit.atCentre[1]};
  return {sums[0] / counts[0], sums[1] / counts[1], counts[0] / static_cast<double>(n),
          fit.atCentre[0], fit.atCentre[1]};
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

// The value at `at` of a quadratic in dB through values[from, to), plus
// the median of their misses from it.
double steadied(const std::vector<double>& values, std::size_t from, std::size_t to,
                std::size_t at) {
  const std::size_t n = to - from;
  if (n < 4)
    return median({values.begin() + static_cast<std::ptrdiff_t>(from),
                   values.begin() + static_cast<std::ptrdiff_t>(to)});
  double a[3][3] = {}, b[3] = {};
  std::vector<double> x(n), y(n);
  for (std::size_t k = 0; k < n; ++k) {
    x[k] = static_cast<double>(from + k) - static_cast<double>(at);
    y[k] = 10 * std::log10(std::max(values[from + k], 1e-30));
    const double row[3] = {1, x[k], x[k] * x[k]};
    for (std::size_t i = 0; i < 3; ++i) {
      b[i] += row[i] * y[k];
      for (std::size_t j = 0; j < 3; ++j) a[i][j] += row[i] * row[j];
    }
  }
  solve(a, b);
  std::vector<double> misses(n);
  for (std::size_t k = 0; k < n; ++k) misses[k] = y[k] - (b[0] + b[1] * x[k] + b[2] * x[k] * x[k]);
  return std::pow(10.0, (b[0] + median(misses)) / 10);
}

// Outwards from the blocks `done` holds, one block at a time: each block
// not yet done beside one that is takes its levels from it, by
// take(block, from).
template <typename Take>
void growOutwards(std::vector<bool> done, Take take) {
  const std::size_t blocks = done.size();
  for (bool grew = true; grew;) {
    grew = false;
    std::vector<bool> next = done;
    for (std::size_t b = 0; b < blocks; ++b) {
      if (done[b]) continue;
      const bool fromBefore = b > 0 && done[b - 1];
      const bool fromAfter = b + 1 < blocks && done[b + 1];
      if (!fromBefore && !fromAfter) continue;
      take(b, fromBefore ? b - 1 : b + 1);
      next[b] = true;
      grew = true;
    }
    done = std::move(next);
  }
}

// The levels of each of `n` frames from those of blocks `block` frames
// long: each block's levels first steadied over `spread` blocks either way
// by steadyOf(levels, from, to, block), then linear between block centres;
// no contrast below `leastShare` of the largest, nor below `least`.
template <typename SteadyOf>
Levels fromBlocks(std::size_t n, std::size_t block, std::size_t spread,
                  const std::vector<double>& lows, const std::vector<double>& highs,
                  SteadyOf steadyOf, double leastShare, double least) {
  const std::size_t blocks = lows.size();
  std::vector<double> low(blocks), high(blocks), share;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t from = b > spread ? b - spread : 0;
    const std::size_t to = std::min(blocks, b + spread + 1);
    low[b] = steadyOf(lows, from, to, b);
    high[b] = steadyOf(highs, from, to, b);
    if (high[b] > 0) share.push_back((high[b] - low[b]) / high[b]);
  }
  double largest = 0;
  for (std::size_t b = 0; b < blocks; ++b) largest = std::max(largest, high[b] - low[b]);
  Levels levels;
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
    levels.contrast[i] = static_cast<float>(std::max({contrastHere, largest * leastShare, least}));
  }
  return levels;
}

// The levels as a steady tone has them: two levels split in power over 3 s
// windows. Where the tone does not fade this reads the keying as it always
// has; where it fades, the windows lag the fade, and the curves below take over.
namespace steady {

constexpr double kBlockSeconds = 0.5;
constexpr double kReachSeconds = 1.5;   // each way: fading changes little in this time
constexpr double kSmoothSeconds = 0.5;  // each way, over blocks
constexpr double kClearOfNoise =
    3.5;  // a window whose upper level is below this many times the noise holds no tone
constexpr double kClearOfLow = 3;  // nor one whose two levels are this close: it is all tone
constexpr double kSteadyLeastContrast =
    0.15;  // of the largest, so no stretch is amplified without end

struct Levels2 {
  double low, high;
};

// Isodata: the threshold halfway between the means of the samples either side of it.
Levels2 splitLevels(std::vector<float>& values) {
  std::ranges::sort(values);
  double lowest = values[values.size() / 20], highest = values[values.size() * 19 / 20];
  double threshold = (lowest + highest) / 2;
  Levels2 levels{lowest, highest};
  for (int pass = 0; pass < 8; ++pass) {
    const auto split = std::ranges::lower_bound(values, static_cast<float>(threshold));
    const auto below = static_cast<double>(split - values.begin());
    const auto above = static_cast<double>(values.end() - split);
    if (below == 0 || above == 0) break;
    double sumBelow = 0, sumAbove = 0;
    for (auto it = values.begin(); it != split; ++it) sumBelow += *it;
    for (auto it = split; it != values.end(); ++it) sumAbove += *it;
    levels = {sumBelow / below, sumAbove / above};
    threshold = (levels.low + levels.high) / 2;
  }
  return levels;
}

Levels levels(std::span<const float> smooth, double noise) {
  const std::size_t n = smooth.size();
  if (n == 0) return {};
  const auto block = static_cast<std::size_t>(kBlockSeconds * kEnvelopeRate);
  const auto reach = static_cast<std::size_t>(kReachSeconds * kEnvelopeRate);
  const std::size_t blocks = (n + block - 1) / block;
  std::vector<double> lows(blocks), highs(blocks), means(blocks);
  std::vector<float> values;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t centre = b * block + block / 2;
    const std::size_t from = centre > reach ? centre - reach : 0;
    const std::size_t to = std::min(n, centre + reach);
    values.clear();
    for (std::size_t i = from; i < to; i += 2) values.push_back(smooth[i]);
    double sum = 0;
    for (float v : values) sum += v;
    means[b] = sum / static_cast<double>(values.size());
    const Levels2 two = splitLevels(values);
    lows[b] = two.low;
    highs[b] = two.high;
  }
  // A window that holds no tone (a long gap, a deep fade) takes its levels
  // from the nearest windows that do.
  std::vector<bool> valid(blocks);
  bool anyValid = false;
  for (std::size_t b = 0; b < blocks; ++b) {
    valid[b] = highs[b] >= kClearOfNoise * noise && highs[b] >= kClearOfLow * lows[b];
    anyValid = anyValid || valid[b];
  }
  if (anyValid) {
    // Outwards from the windows that hold both levels, one block at a time:
    // a window of one level is still the measure of that level, all tone (a
    // negative's long tone through a fade) or all silence, and fading is slow
    // enough that its level lies nearer the same level next door.
    growOutwards(valid, [&](std::size_t b, std::size_t from) {
      const double mean = std::max(means[b], 1e-30);
      if (std::abs(std::log(mean / highs[from])) <
          std::abs(std::log(mean / std::max(lows[from], 1e-30)))) {
        highs[b] = mean;
        lows[b] = std::min(lows[from], mean);
      } else {
        lows[b] = mean;
        highs[b] = std::max(highs[from], mean);
      }
    });
  }
  // A median over neighbouring blocks steadies both levels.
  const auto spread = static_cast<std::size_t>(kSmoothSeconds / kBlockSeconds);
  const auto medianOf = [](const std::vector<double>& of, std::size_t from, std::size_t to,
                           std::size_t) {
    return median({of.begin() + static_cast<std::ptrdiff_t>(from),
                   of.begin() + static_cast<std::ptrdiff_t>(to)});
  };
  return fromBlocks(n, block, spread, lows, highs, medianOf, kSteadyLeastContrast, 0);
}

}  // namespace steady

}  // namespace

std::vector<float> boxcar(std::span<const float> x, std::size_t width, bool circular) {
  const std::size_t n = x.size();
  std::vector<float> out(n, 0.0f);
  if (n == 0) return out;
  width = std::max<std::size_t>(1, std::min(width, n));
  const auto half = static_cast<std::ptrdiff_t>(width / 2);
  const auto size = static_cast<std::ptrdiff_t>(n);
  const auto at = [&](std::ptrdiff_t i) -> double {
    // The window is never wider than x: one turn either way is enough.
    if (circular) return x[static_cast<std::size_t>(i < 0 ? i + size : i >= size ? i - size : i)];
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

namespace {

// The levels through fading: short windows, each level a curve in dB.
Levels fadingLevels(std::span<const float> smooth, double noise) {
  const std::size_t n = smooth.size();
  if (n == 0) return {};
  const auto block = static_cast<std::size_t>(kBlockSeconds * kEnvelopeRate);
  const auto reach = static_cast<std::size_t>(kReachSeconds * kEnvelopeRate);
  const std::size_t blocks = (n + block - 1) / block;
  std::vector<double> lows(blocks), highs(blocks), means(blocks), lowShares(blocks);
  std::vector<double> lowDbs(blocks), highDbs(blocks), meanDbs(blocks);
  std::vector<bool> oneLevelOnly(blocks);
  std::vector<float> values;
  std::vector<double> times;
  for (std::size_t b = 0; b < blocks; ++b) {
    // A whole window at the ends too, off centre: half a window fits its
    // curves to too little.
    const std::size_t centre = std::min(n - 1, b * block + block / 2);
    const std::size_t to = std::min(n, std::max(centre, reach) + reach);
    const std::size_t from = to > 2 * reach ? to - 2 * reach : 0;
    values.clear();
    times.clear();
    for (std::size_t i = from; i < to; i += 2) {
      values.push_back(smooth[i]);
      times.push_back((static_cast<double>(i) - static_cast<double>(centre)) / kEnvelopeRate);
    }
    const std::vector<double> db = decibels(values, noise);
    const OneLevel one = oneLevel(times, db, values);
    means[b] = one.fit.power[1];
    meanDbs[b] = one.fit.atCentre[1];
    oneLevelOnly[b] = one.onShare >= 1 - kLeastShare;
    const TwoLevels two = splitLevels(times, db, values);
    lows[b] = two.low;
    highs[b] = two.high;
    lowShares[b] = two.lowShare;
    lowDbs[b] = two.lowDb;
    highDbs[b] = two.highDb;
  }
  // A window that holds no tone (a long gap, a deep fade) takes its levels
  // from the nearest windows that do.
  std::vector<bool> valid(blocks);
  for (std::size_t b = 0; b < blocks; ++b)
    valid[b] = highs[b] >= kClearOfNoise * noise && highs[b] >= kClearOfLow * lows[b] &&
               lowShares[b] >= kLeastShare && lowShares[b] <= 1 - kLeastShare && !oneLevelOnly[b];
  // A window whose keyed level lies further below a neighbour's than the
  // steepest fade moves in between holds too little of the tone to measure
  // it: at a gap's ends, the gap's noise (swollen by a receiver's AGC, with
  // static in it) splits into two levels of its own, and the gap would grow
  // from them as keying.
  const auto near = static_cast<std::size_t>(kFadeCheckSeconds / kBlockSeconds);
  std::vector<bool> measured = valid;
  for (std::size_t b = 0; b < blocks; ++b) {
    if (!valid[b]) continue;
    for (std::size_t c = b > near ? b - near : 0; c < std::min(blocks, b + near + 1); ++c) {
      const double apart = kBlockSeconds * static_cast<double>(c > b ? c - b : b - c);
      if (valid[c] && highDbs[c] - highDbs[b] > kSteepestFade * apart + kCoreDb)
        measured[b] = false;
    }
  }
  valid = std::move(measured);
  if (std::ranges::find(valid, true) != valid.end()) {
    // Outwards from the windows that hold both levels, one block at a time:
    // a window of one level is still the measure of that level, all tone (a
    // negative's long tone through a fade) or all silence, and fading is slow
    // enough that its level lies nearer the same level next door. The other
    // level follows the fade, as a negative's lower tone does, unless it is
    // the noise.
    growOutwards(valid, [&](std::size_t b, std::size_t from) {
      // Nearer in dB to the samples on each curve: a tone's edges lift the
      // lower level's mean power far above them.
      const double mean = std::max(means[b], 1e-30);
      const double low = std::max(lows[from], 1e-30);
      const bool lowIsNoise = low <= kNoiseLike * noise;
      if (std::abs(meanDbs[b] - highDbs[from]) < std::abs(meanDbs[b] - lowDbs[from])) {
        highs[b] = mean;
        highDbs[b] = meanDbs[b];
        lows[b] = lowIsNoise ? std::min(low, mean) : std::max(noise, mean * low / highs[from]);
        lowDbs[b] = lowIsNoise ? lowDbs[from] : lowDbs[from] + meanDbs[b] - highDbs[from];
      } else {
        lows[b] = mean;
        lowDbs[b] = meanDbs[b];
        highs[b] = std::max(highs[from], mean);
        highDbs[b] = std::max(highDbs[from], meanDbs[b]);
      }
    });
  }
  // Each level steadied over the neighbouring blocks: a curve through them
  // in dB, which follows a fade's turn, lifted by the median of their misses,
  // which no one stray block moves.
  const auto spread = static_cast<std::size_t>(kSmoothSeconds / kBlockSeconds);
  return fromBlocks(n, block, spread, lows, highs, steadied, kLeastContrast,
                    kLeastOverNoise * noise);
}

}  // namespace

// Where the two agree the tone does not fade (or fades slowly): the steady
// reading, which the trainer's own clean keying and every steady beacon were
// read by. Where they part, the tone fades faster than 3 s windows follow.
Levels localLevels(std::span<const float> smooth, double noise) {
  Levels out = steady::levels(smooth, noise);
  // A stretch too short to hold a slow fade's turn, or a tone whose keyed
  // level holds within a few dB, does not fade: the steady levels alone.
  if (out.low.empty() || static_cast<double>(smooth.size()) < kLeastFadingSeconds * kEnvelopeRate)
    return out;
  const Levels fading = fadingLevels(smooth, noise);
  if (fading.low.empty()) return out;
  std::vector<float> keyed(fading.low.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) keyed[i] = fading.low[i] + fading.contrast[i];
  const auto at = [&](std::size_t share) {
    const auto it = keyed.begin() + static_cast<std::ptrdiff_t>(keyed.size() * share / 10);
    std::ranges::nth_element(keyed, it);
    return std::max(static_cast<double>(*it), 1e-30);
  };
  if (10 * std::log10(at(9) / at(1)) < kFadesAtLeastDb) return out;
  for (std::size_t i = 0; i < out.low.size(); ++i) {
    // Apart where either would read a frame keyed that the other would not:
    // their keyed levels, or the thresholds halfway up.
    const auto apart = [](double a, double b) {
      return std::abs(10 * std::log10(std::max(a, 1e-30) / std::max(b, 1e-30))) > kApartDb;
    };
    const double steadyKeyed = out.low[i] + out.contrast[i];
    const double fadingKeyed = fading.low[i] + fading.contrast[i];
    if (apart(steadyKeyed, fadingKeyed) ||
        apart(out.low[i] + out.contrast[i] / 2, fading.low[i] + fading.contrast[i] / 2)) {
      out.low[i] = fading.low[i];
      out.contrast[i] = fading.contrast[i];
    }
  }
  out.keyedShare = std::max(out.keyedShare, fading.keyedShare);
  return out;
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
