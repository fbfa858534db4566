#include "listen/runs.h"

#include <algorithm>
#include <cmath>

#include "listen/baseband.h"

namespace varnolt::listen {
namespace {

constexpr double kFastestUnit = 1.2 / 22 * kEnvelopeRate;  // frames
constexpr double kSlowestUnit = 1.2 / 3.6 * kEnvelopeRate;
constexpr double kLongUnits = 4.5;   // a letter gap is three; the gap between repeats far more
constexpr double kFitSpread = 0.18;  // of a length's logarithm

float marginAt(std::span<const float> profile, std::size_t index, bool tone) {
  const float value = profile[index % profile.size()];
  return std::clamp((tone ? value - 0.5f : 0.5f - value) * 2, 0.0f, 1.0f);
}

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// A keyer whose tones run long and whose gaps run short, as the trainer's own
// articulated notes do, measures its letter gaps past the long mark. In
// positive keying without a long tone, silences between two element tones that
// are well short of the longest run are letter gaps: the long mark goes above them.
void liftAboveLetterGaps(std::span<const Run> runs, Unit& unit) {
  double longest = 0;
  for (const Run& run : runs) {
    if (run.tone && run.length >= unit.longFrames) return;
    longest = std::max(longest, run.length);
  }
  double letterGap = 0;
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    const Run& run = runs[i];
    if (run.tone || run.length < unit.longFrames || run.length >= longest / 2) continue;
    if (!runs[i - 1].tone || !runs[i + 1].tone) return;
    letterGap = std::max(letterGap, run.length);
  }
  if (letterGap > 0) unit.longFrames = std::min(letterGap * 1.25, longest / 2);
}

}  // namespace

// Runs of five units and more count for nothing either way, and runs between
// the marks count against.
namespace {

// The same, from the logarithms of the runs' lengths, taken once for every
// unit tried.
double fitScoreOfLogs(std::span<const double> logLengths, double unit) {
  const double logUnit = std::log(unit), logLong = std::log(kLongUnits), logThree = std::log(3.0);
  double score = 0;
  for (double logLength : logLengths) {
    const double toOne = logLength - logUnit;
    if (toOne >= logLong) continue;
    const double best = std::min(std::abs(toOne), std::abs(toOne - logThree));
    score += std::exp(-best * best / (2 * kFitSpread * kFitSpread)) - 0.3;
  }
  return score;
}

std::vector<double> logLengthsOf(std::span<const Run> runs) {
  std::vector<double> out;
  out.reserve(runs.size());
  for (const Run& run : runs) out.push_back(std::log(run.length));
  return out;
}

}  // namespace

double fitScore(std::span<const Run> runs, double unit) {
  return fitScoreOfLogs(logLengthsOf(runs), unit);
}

std::vector<double> unitCandidates() {
  std::vector<double> units;
  for (double unit = kFastestUnit; unit <= kSlowestUnit; unit *= 1.08) units.push_back(unit);
  return units;
}

std::vector<Run> runsOf(std::span<const float> profile, bool circular) {
  std::vector<Run> runs;
  const std::size_t n = profile.size();
  if (n == 0) return runs;
  std::size_t begin = 0;
  if (circular) {
    // Start at a change, so that the first and last runs are whole.
    while (begin < n && (profile[begin] > 0.5f) == (profile[(begin + n - 1) % n] > 0.5f)) ++begin;
    if (begin == n) return runs;
  }
  // The profile from `begin`, once round.
  const auto at = [&](std::size_t i) { return profile[begin + i < n ? begin + i : begin + i - n]; };
  for (std::size_t i = 0; i < n;) {
    const bool tone = at(i) > 0.5f;
    std::size_t j = i;
    double sum = 0;
    for (; j < n && (at(j) > 0.5f) == tone; ++j) sum += at(j);
    runs.push_back({tone, static_cast<double>(begin + i), static_cast<double>(j - i),
                    marginAt(profile, begin + (i + j) / 2, tone),
                    static_cast<float>(sum / static_cast<double>(j - i))});
    i = j;
  }
  if (circular) {
    const auto longest = std::ranges::max_element(runs, {}, &Run::length);
    std::rotate(runs.begin(), longest, runs.end());
  }
  return runs;
}

std::optional<Unit> fitUnit(std::span<const Run> runs) {
  double bestUnit = 0, bestScore = 0;
  const std::vector<double> logLengths = logLengthsOf(runs);
  for (double unit = kFastestUnit; unit <= kSlowestUnit; unit *= 1.01) {
    // The slower reading wins a near tie: a fast one only by being clearly better.
    const double score =
        fitScoreOfLogs(logLengths, unit) * (1 + 0.02 * std::log(unit / kFastestUnit));
    if (score > bestScore) {
      bestScore = score;
      bestUnit = unit;
    }
  }
  if (bestScore <= 0) return std::nullopt;
  std::vector<double> dots, dashes, inner, between;
  // Only runs that sit near a mark measure the unit: noise cuts others short.
  for (const Run& run : runs) {
    const double ratio = run.length / bestUnit;
    const bool one = ratio > 0.65 && ratio<1.5, three = ratio> 2.2 && ratio < 4.2;
    if (!one && !three) continue;
    (run.tone ? (one ? dots : dashes) : (one ? inner : between)).push_back(run.length);
  }
  Unit unit;
  double weighted = 0, units = 0;
  for (double d : dots) weighted += d, units += 1;
  for (double d : dashes) weighted += d, units += 3;
  for (double d : inner) weighted += d, units += 1;
  for (double d : between) weighted += d, units += 3;
  unit.frames = units > 0 ? weighted / units : bestUnit;
  const auto split = [&](const std::vector<double>& one, const std::vector<double>& three) {
    if (one.empty() || three.empty()) return 2 * unit.frames;
    return std::sqrt(mean(one) * mean(three));
  };
  unit.toneSplit = split(dots, dashes);
  unit.spaceSplit = split(inner, between);
  unit.longFrames = kLongUnits * unit.frames;
  liftAboveLetterGaps(runs, unit);
  unit.dotFrames = dots.empty() ? unit.frames : mean(dots);
  return unit;
}

}  // namespace varnolt::listen
