#include "listen/tone_reader.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "listen/cycle.h"
#include "listen/interpretation.h"
#include "listen/levels.h"
#include "listen/reading.h"
#include "listen/runs.h"
#include "listen/tempo.h"
#include "morse/solver.h"

namespace varnolt::listen {
namespace {

constexpr std::size_t kShortSmooth = 8;  // frames: 40 ms, shorter than any element
constexpr std::size_t kCycleSmooth = 20;
constexpr std::size_t kMostSlack = 40;  // frames: 200 ms
// A run this clear of the threshold measures its level again: asking more
// leaves a faded element out, and its level is then taken from the
// stronger keying a second away, which loses it.
constexpr float kSureMargin = 0.35f;
constexpr std::size_t kEdgeFrames = 20;    // 100 ms
constexpr double kLongestDashSeconds = 1;  // 0.72 s at 5 WPM
constexpr std::size_t kMisfitSmooth =
    16;                               // the same for every cycle tried, so their misfits compare
constexpr double kSteadyShare = 0.3;  // keyed contrast below this share of the level: no keying
constexpr double kNoiseBandHz = 2500;
constexpr double kCarrierOverNoise = 3;
// Noise alone has a median power of about 0.8 of its mean, and a positive
// beacon's silences hold nothing else: half as much again as the mean is a
// carrier, a negative's.
constexpr double kSilenceCarrierOverNoise = 1.5;
constexpr std::size_t kToneReachFrames = 10;  // 50 ms
constexpr std::size_t kMostCycles = 5;        // cycle lengths tried, likeliest first
constexpr std::size_t kRecentUnits = 60;
constexpr double kTrainerFitLead = 0.3;
// A repetition that keys this like the fold (their correlation) was heard;
// noise alone comes to about 0.15 over an ident.
constexpr double kHeardLikeness = 0.5;
constexpr double kHeardShareOfTypical = 0.6;
// A unit's frames this much unlike the fold end a beacon's keying.
constexpr double kMostlyUnlike = 0.75;

std::size_t framesOf(double frames) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(frames)));
}

constexpr float kHalfAmplitude = 0.25f;  // of the power's contrast
constexpr double kMostShiftShare = 0.3;  // of the shorter run beside an edge

// How far inside each tone's ends the profile falls from half its power to
// a quarter of it: the median over the edges, never so far that a run would
// lose more than a share of itself.
double edgeShift(std::span<const Run> runs, std::span<const float> profile, bool circular) {
  const auto n = static_cast<std::ptrdiff_t>(profile.size());
  const auto at = [&](std::ptrdiff_t i) {
    if (circular) return profile[static_cast<std::size_t>(((i % n) + n) % n)];
    return profile[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, n - 1))];
  };
  std::vector<double> shifts;
  double limit = 1e18;
  for (std::size_t k = 0; k + 1 < runs.size() + (circular ? 1 : 0); ++k) {
    const Run& a = runs[k];
    const Run& b = runs[(k + 1) % runs.size()];
    if (a.tone == b.tone) continue;
    limit = std::min(limit, kMostShiftShare * std::min(a.length, b.length));
    // Walk from the edge into the silence while the tone's power is above a quarter.
    const auto edge = static_cast<std::ptrdiff_t>(std::lround(b.start));
    const std::ptrdiff_t step = a.tone ? 1 : -1;
    std::ptrdiff_t i = a.tone ? edge : edge - 1;
    const Run& silence = a.tone ? b : a;
    double moved = 0;
    while (moved < silence.length / 2 && at(i) > kHalfAmplitude) {
      i += step;
      moved += 1;
    }
    shifts.push_back(moved);
  }
  if (shifts.empty()) return 0;
  std::ranges::nth_element(shifts, shifts.begin() + static_cast<std::ptrdiff_t>(shifts.size() / 2));
  return std::min(shifts[shifts.size() / 2], limit);
}

// The runs of a profile filtered to the unit, and the unit they fit, refined twice.
struct Measured {
  std::vector<Run> runs;
  Unit unit;
};
// `finer`: the filter no longer than half the best one that fits best: a
// long gap tone beside short elements (a negative's) can make a filter that
// runs the elements together fit best. What it reads decides.
std::optional<Measured> measure(std::span<const float> profile, bool circular, bool finer = false) {
  // The filter length whose runs fit Morse timing best: too short lets noise
  // cut elements, too long runs them together.
  double bestScore = 0, bestUnit = 0;
  std::vector<std::pair<double, double>> scores;
  for (double unit : unitCandidates()) {
    const double score =
        fitScore(runsOf(boxcar(profile, framesOf(unit), circular), circular), unit);
    scores.emplace_back(unit, score);
    if (score > bestScore) {
      bestScore = score;
      bestUnit = unit;
    }
  }
  if (bestScore <= 0) return std::nullopt;
  if (finer) {
    double finest = 0, finestScore = 0;
    for (const auto& [unit, score] : scores)
      if (unit <= bestUnit / 2 && score > finestScore) {
        finest = unit;
        finestScore = score;
      }
    if (finestScore <= 0) return std::nullopt;
    bestUnit = finest;
    bestScore = finestScore;
  }
  std::vector<Run> runs = runsOf(boxcar(profile, framesOf(bestUnit), circular), circular);
  std::optional<Unit> unit = fitUnit(runs);
  if (!unit) return std::nullopt;
  // Filtered again to the unit measured, while that fits better.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<Run> again = runsOf(boxcar(profile, framesOf(unit->frames), circular), circular);
    const std::optional<Unit> refined = fitUnit(again);
    if (!refined || fitScore(again, unit->frames) < fitScore(runs, bestUnit)) break;
    runs = std::move(again);
    bestUnit = unit->frames;
    unit = refined;
  }
  // A tone's true edges are where its amplitude is half, a quarter of its
  // power: the threshold at half the power cuts every tone short by the
  // filter's rise and lengthens every silence as much.
  if (const double shift = edgeShift(runs, profile, circular); shift > 0) {
    std::vector<Run> moved = runs;
    const auto frames = static_cast<double>(profile.size());
    for (Run& run : moved) {
      run.start += run.tone ? -shift : shift;
      run.length += run.tone ? 2 * shift : -2 * shift;
      // Every run still starts inside the profile: round the cycle, or cut at its ends.
      if (circular) {
        run.start = std::fmod(run.start + frames, frames);
      } else if (run.start < 0) {
        run.length += run.start;
        run.start = 0;
      }
      run.length = std::min(run.length, circular ? frames : frames - run.start);
    }
    if (std::optional<Unit> again = fitUnit(moved)) {
      runs = std::move(moved);
      unit = again;
    }
  }
  return Measured{std::move(runs), *unit};
}

HeardSignal signalOf(const Reading& reading, const Unit& unit, const MorseTable& table) {
  HeardSignal signal;
  signal.polarity = reading.polarity;
  signal.keying = reading.keying;
  signal.heard = reading.heard;
  signal.wpm = 1.2 / (unit.frames / kEnvelopeRate);
  signal.tempo = tempoForDot(unit.dotFrames / kEnvelopeRate);
  signal.confidence = 0.5 * reading.margin + 0.5 * reading.meanMargin;
  if (reading.polarity == Polarity::kPositive) {
    signal.idents = {reading.heard};
  } else if (isHeardIdent(reading.heard)) {
    if (auto idents = solveHeard(table, reading.heard)) signal.idents = std::move(*idents);
  }
  return signal;
}

// The ident the marks spell first; for negative keying then every other
// ident whose negative sounds alike.
HeardSignal signalOf(const Interpretation& interpretation, const Unit& unit,
                     const MorseTable& table) {
  HeardSignal signal = signalOf(interpretation.reading, unit, table);
  std::vector<std::string> idents{interpretation.ident};
  for (std::string& other : signal.idents)
    if (other != interpretation.ident) idents.push_back(std::move(other));
  signal.idents = std::move(idents);
  return signal;
}

// How alike a repetition is to the fold: their correlation, frame by frame.
class Likeness {
 public:
  void add(double x, double y) {
    ++count_;
    x_ += x;
    y_ += y;
    xx_ += x * x;
    yy_ += y * y;
    xy_ += x * y;
  }
  double correlation() const {
    if (count_ < 2) return 0;
    const double covariance = xy_ - x_ * y_ / count_;
    const double spread = (xx_ - x_ * x_ / count_) * (yy_ - y_ * y_ / count_);
    return spread > 0 ? covariance / std::sqrt(spread) : 0;
  }

 private:
  double count_ = 0, x_ = 0, y_ = 0, xx_ = 0, yy_ = 0, xy_ = 0;
};

struct FoldedReading {
  HeardSignal signal;
  double trainerFit = 0;  // 0..1, as the interpretation has it
  int alike = 0;  // sections of the cycle read the same: more than one, and the cycle is a multiple
  // How far the repetitions stray from their fold, per degree of freedom
  // left, and more again: the wrong cycle lays unlike stretches over one
  // another, and a long one that few repetitions fill fits their noise and
  // their fading (whose period can come near it) as well as their keying.
  double misfit = 0;
  std::vector<std::uint8_t> keyed;  // per frame, as the reading has it: kKeyed, kUnkeyed or kUnsure
  double keyedFromSeconds = 0, keyedToSeconds = 0;  // as in ToneReading
};

// Where the keying next to a stretch that keys as the fold does stops doing
// so: from frame `from`, a frame at a time in `step`'s direction, up to
// `most` frames, until most of a unit's frames disagree with the fold.
double keysAlikeTo(std::span<const float> filtered, std::span<const std::uint8_t> keyed,
                   double from, std::ptrdiff_t step, double most, double unitFrames) {
  const auto n = static_cast<std::ptrdiff_t>(filtered.size());
  const std::size_t window = framesOf(unitFrames);
  std::vector<bool> disagrees;
  std::size_t count = 0;
  auto t = static_cast<std::ptrdiff_t>(std::lround(from));
  double reached = from;
  for (double walked = 0; walked < most && t >= 0 && t < n; ++walked, t += step) {
    const std::uint8_t state = keyed[static_cast<std::size_t>(t)];
    const bool toned = filtered[static_cast<std::size_t>(t)] > 0.5f;
    disagrees.push_back(state != kUnsure && toned != (state == kKeyed));
    count += disagrees.back() ? 1 : 0;
    if (disagrees.size() > window) count -= disagrees[disagrees.size() - 1 - window] ? 1 : 0;
    if (disagrees.size() >= window &&
        static_cast<double>(count) >= kMostlyUnlike * static_cast<double>(window))
      return static_cast<double>(t - step * static_cast<std::ptrdiff_t>(window - 1));
    reached = static_cast<double>(t);
  }
  return reached;
}

// Read from the repetitions folded over one cycle.
std::optional<FoldedReading> readFolded(std::span<const float> normalized,
                                        std::span<const float> weight, double cycle,
                                        const MorseTable& table, SilenceCarrier carrierInSilence) {
  const Fold rough = foldCycles(normalized, weight, cycle, 0);  // the cycle refined already
  const std::optional<Measured> first = measure(rough.profile, true);
  if (!first) return std::nullopt;
  // Each repetition may sit a little off the cycle (a keyer's timing wanders), never far.
  // The cycle cut in the middle of its longest run, the gap between repeats.
  const Run& gap = first->runs.front();
  const double origin =
      std::fmod(gap.start + gap.length / 2, static_cast<double>(rough.profile.size()));
  const Fold fold =
      foldCycles(normalized, weight, cycle,
                 std::min<std::size_t>(framesOf(1.5 * first->unit.frames), kMostSlack), origin);
  std::optional<Measured> measured = measure(fold.profile, true);
  if (!measured) return std::nullopt;
  std::optional<Interpretation> interpretation =
      interpretCycle(measured->runs, measured->unit, table, carrierInSilence);
  if (std::optional<Measured> finer = measure(fold.profile, true, true)) {
    std::optional<Interpretation> other =
        interpretCycle(finer->runs, finer->unit, table, carrierInSilence);
    if (other && (!interpretation || other->score > interpretation->score)) {
      interpretation = std::move(other);
      measured = std::move(finer);
    }
  }
  if (!interpretation) return std::nullopt;
  const Reading* reading = &interpretation->reading;
  FoldedReading out{signalOf(*interpretation, measured->unit, table),
                    interpretation->trainerFit,
                    interpretation->copies,
                    0,
                    {}};
  HeardSignal& signal = out.signal;
  // Clear only when the whole cycle is: a wrong cycle leaves runs near the threshold.
  float least = 1, sum = 0;
  for (const Run& run : measured->runs) {
    least = std::min(least, run.margin);
    sum += run.margin;
  }
  signal.confidence = 0.5 * least + 0.5 * sum / static_cast<double>(measured->runs.size());
  signal.polaritySureness = interpretation->polaritySureness;
  signal.cycleSeconds = cycle / kEnvelopeRate;
  const auto bins = static_cast<double>(fold.profile.size());
  const double start = std::fmod(reading->start, bins), length = reading->end - reading->start;
  const auto n = static_cast<double>(normalized.size());
  // Each frame keyed or not, as the folded cycle says at its place; and how
  // far each frame, filtered to the unit, is from the filtered fold.
  const std::vector<float> filteredProfile = boxcar(fold.profile, kMisfitSmooth, true);
  const std::vector<float> filtered = boxcar(normalized, kMisfitSmooth, false);
  double misfit = 0, weights = 0;
  // A run that is not clear says nothing of either level.
  std::vector<std::uint8_t> binKeyed(fold.profile.size(), kUnsure);
  for (const Run& run : measured->runs)
    for (double f = run.start; f < run.start + run.length; ++f)
      binKeyed[static_cast<std::size_t>(std::fmod(f, bins))] = run.margin < kSureMargin ? kUnsure
                                                               : run.tone               ? kKeyed
                                                                                        : kUnkeyed;
  out.keyed.assign(normalized.size(), kUnsure);
  struct Repetition {
    double from, to, likeness;
  };
  std::vector<Repetition> repetitions;
  const auto weighs = [](float w) { return w > 0; };
  const std::pair<double, double> weighed{
      static_cast<double>(std::ranges::find_if(weight, weighs) - weight.begin()),
      n - static_cast<double>(std::find_if(weight.rbegin(), weight.rend(), weighs) -
                              weight.rbegin())};
  for (std::size_t r = 0; r < fold.starts.size(); ++r) {
    Likeness likeness;
    for (std::size_t bin = 0; bin < binKeyed.size(); ++bin) {
      const std::ptrdiff_t t = fold.frameOf(r, bin);
      if (t < 0 || t >= static_cast<std::ptrdiff_t>(n)) continue;
      const auto frame = static_cast<std::size_t>(t);
      out.keyed[frame] = binKeyed[bin];
      const double error = filtered[frame] - filteredProfile[bin];
      misfit += weight[frame] * error * error;
      weights += weight[frame];
      likeness.add(filtered[frame], filteredProfile[bin]);
    }
    // Within the frames that weigh: the beacon is not heard before it came nor after it went.
    const double from = std::max(fold.starts[r] + start, weighed.first);
    const double to = std::min(fold.starts[r] + start + length, weighed.second);
    if (to - from < 0.5 * length) continue;
    repetitions.push_back({from, to, likeness.correlation()});
  }
  if (repetitions.empty()) return std::nullopt;
  signal.repeats = static_cast<int>(repetitions.size());
  // Where it was heard: from the first repetition that keys as the fold does
  // to the last, as alike as most of them are. A track outlives its tone by
  // the time it takes to call it gone, and noise there folds into
  // repetitions of nothing; and another beacon's keying before or after it
  // at the same pitch is alike in part, never as alike as its own.
  std::vector<double> likenesses;
  for (const Repetition& r : repetitions) likenesses.push_back(r.likeness);
  std::ranges::nth_element(likenesses,
                           likenesses.begin() + static_cast<std::ptrdiff_t>(likenesses.size() / 2));
  const double typical = likenesses[likenesses.size() / 2];
  const double alike = std::max(kHeardLikeness, kHeardShareOfTypical * typical);
  bool any = false;
  double firstFrame = 0, lastFrame = 0;
  for (const Repetition& r : repetitions) {
    if (r.likeness < alike) continue;
    if (!any) firstFrame = r.from;
    lastFrame = r.to;
    any = true;
  }
  if (any) {
    signal.firstSeconds = firstFrame / kEnvelopeRate;
    signal.lastSeconds = lastFrame / kEnvelopeRate;
    const double unit = measured->unit.frames;
    // Never beyond the stretch read.
    out.keyedFromSeconds =
        std::max(0.0, keysAlikeTo(filtered, out.keyed, firstFrame - 1, -1, cycle, unit)) /
        kEnvelopeRate;
    out.keyedToSeconds =
        std::min(n, keysAlikeTo(filtered, out.keyed, lastFrame, 1, cycle, unit) + 1) /
        kEnvelopeRate;
  } else {
    signal.firstSeconds = out.keyedFromSeconds = repetitions.front().from / kEnvelopeRate;
    signal.lastSeconds = out.keyedToSeconds = n / kEnvelopeRate;
  }
  const double folded = std::max(n / bins, 1.2);
  out.misfit = weights > 0 ? misfit / weights * std::pow(folded / (folded - 1), 3) : 1e9;
  return out;
}

// Read repetition by repetition, when the stretch is too short to fold; the
// reading most of them agree on.
std::optional<HeardSignal> readEach(std::span<const float> normalized, const MorseTable& table) {
  const std::optional<Measured> measured = measure(normalized, false);
  if (!measured) return std::nullopt;
  const std::optional<Polarity> polarity = polarityOf(measured->runs, measured->unit, false);
  if (!polarity) return std::nullopt;
  const std::vector<Reading> readings =
      readSections(measured->runs, measured->unit, false, *polarity, table);
  std::map<std::string, int> votes;
  for (const Reading& r : readings) ++votes[r.heard];
  const auto best = std::ranges::max_element(votes, {}, [](const auto& v) { return v.second; });
  if (best == votes.end()) return std::nullopt;
  std::optional<HeardSignal> signal;
  for (const Reading& r : readings) {
    if (r.heard != best->first) continue;
    if (!signal) {
      signal = signalOf(r, measured->unit, table);
      signal->firstSeconds = r.start / kEnvelopeRate;
    }
    signal->lastSeconds = r.end / kEnvelopeRate;
  }
  signal->repeats = best->second;
  if (best->second > 1)
    signal->cycleSeconds = (signal->lastSeconds - signal->firstSeconds) / (best->second - 1);
  signal->confidence *= static_cast<double>(best->second) / static_cast<double>(readings.size());
  return signal;
}

std::string recentKeyingOf(std::span<const float> normalized) {
  const std::optional<Measured> measured = measure(normalized, false);
  if (!measured) return {};
  std::string line;
  for (const Run& run : measured->runs)
    line.append(framesOf(run.length / measured->unit.frames), run.tone ? '_' : ' ');
  return line.size() > kRecentUnits ? line.substr(line.size() - kRecentUnits) : line;
}

// The median power of the silences' middles, each frame this far from a
// tone: the filter's rise and the smoothing carry a tone's power that far
// into the silence beside it. 0 when no silence is that long.
double silenceMiddles(std::span<const float> smooth, std::span<const float> normalized) {
  std::vector<float> middles;
  const std::size_t n = normalized.size();
  for (std::size_t i = kEdgeFrames; i + kEdgeFrames < n;) {
    if (normalized[i] >= 0.5f) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end + kEdgeFrames < n && normalized[end] < 0.5f) ++end;
    for (std::size_t k = i + kToneReachFrames; k + kToneReachFrames < end; ++k)
      middles.push_back(smooth[k]);
    i = end;
  }
  if (middles.empty()) return 0;
  const auto middle = middles.begin() + static_cast<std::ptrdiff_t>(middles.size() / 2);
  std::ranges::nth_element(middles, middle);
  return *middle;
}

// Frames before the tone is first heard in the stretch, and after it is last
// heard, say nothing of its keying: the beacon had not come yet, or had
// gone. As silence they would fold into the first and last repetitions as
// elements missed; they weigh nothing. A silence there no longer than a
// slow beacon's dash may be a negative's mark, and weighs as it is; so does
// a tone heard over less than half the stretch, a blip rather than a beacon.
void weighOnlyWhileHeard(std::span<const float> smoothed, std::span<float> weight) {
  const auto on = [](float x) { return x > 0.5f; };
  const auto first = std::ranges::find_if(smoothed, on);
  if (first == smoothed.end()) return;
  const auto last = std::find_if(smoothed.rbegin(), smoothed.rend(), on);
  const std::ptrdiff_t before = first - smoothed.begin(), after = last - smoothed.rbegin();
  const auto n = static_cast<std::ptrdiff_t>(smoothed.size());
  if (n - before - after < n / 2) return;
  constexpr auto kLongestDash = static_cast<std::ptrdiff_t>(kLongestDashSeconds * kEnvelopeRate);
  if (before > kLongestDash) std::fill(weight.begin(), weight.begin() + before, 0.0f);
  if (after > kLongestDash) std::fill(weight.end() - after, weight.end(), 0.0f);
}

// Each frame between the levels (0 unkeyed, 1 keyed); the same smoothed
// over 100 ms, which shows the long cycles through more noise; and what
// each frame weighs: its contrast squared, where the tone is heard.
struct Placed {
  std::vector<float> normalized, smoothed, weight;
};

Placed placedBetween(std::span<const float> power, const Levels& levels) {
  Placed out{std::vector<float>(power.size()), {}, std::vector<float>(power.size())};
  for (std::size_t i = 0; i < power.size(); ++i) {
    out.normalized[i] = (power[i] - levels.low[i]) / levels.contrast[i];
    out.weight[i] = levels.contrast[i] * levels.contrast[i];
  }
  out.smoothed = boxcar(out.normalized, kCycleSmooth, false);
  weighOnlyWhileHeard(out.smoothed, out.weight);
  return out;
}

}  // namespace

ToneReading readTone(const Baseband& tone, double pitchHz, double noiseDensity,
                     const MorseTable& table, bool recentKeying) {
  ToneReading out;
  const std::vector<float>& power = tone.power;
  if (power.size() < 2 * kShortSmooth) return out;
  const std::vector<float> smooth = boxcar(power, kShortSmooth, false);
  const double noise = noiseDensity / 2 * tone.noiseBandwidthHz;
  const Levels levels = localLevels(smooth, noise);
  if (levels.low.empty()) return out;
  if (levels.keyedShare < kSteadyShare) {
    out.steady = true;
    return out;
  }
  Placed placed = placedBetween(power, levels);
  const std::vector<float>& normalized = placed.normalized;
  std::vector<float>& weight = placed.weight;
  // A negative beacon's carrier drops for its marks but seldom to nothing.
  // Even its deepest silences may hold it well above the noise; where they
  // do not, the middles of its silences still hold it clearly above.
  std::vector<float> quiet = smooth;
  std::ranges::nth_element(quiet, quiet.begin() + static_cast<std::ptrdiff_t>(quiet.size() / 20));
  const SilenceCarrier carrierInSilence =
      quiet[quiet.size() / 20] > kCarrierOverNoise * noise ? SilenceCarrier::kClear
      : silenceMiddles(smooth, normalized) > kSilenceCarrierOverNoise * noise
          ? SilenceCarrier::kFaint
          : SilenceCarrier::kNone;
  // The first and last frames hold the filter's start and end, not the beacon.
  for (std::size_t i = 0; i < std::min(kEdgeFrames, power.size()); ++i)
    weight[i] = weight[power.size() - 1 - i] = 0;
  if (recentKeying) out.recentKeying = recentKeyingOf(normalized);

  // Every cycle the envelope may repeat at, read; the one the repetitions fit
  // best chosen; its levels then measured again from the frames its reading
  // says are keyed and not, and read once more. Repetition by repetition
  // only when nothing folds.
  std::optional<FoldedReading> chosen, multiple;
  double chosenCycle = 0, multipleCycle = 0;
  const std::vector<float>& cycleEnvelope = placed.smoothed;
  std::vector<double> cycles = findCycles(cycleEnvelope);
  for (std::size_t c = 0; c < cycles.size() && c < kMostCycles; ++c) {
    const double cycle = refineCycle(cycleEnvelope, weight, cycles[c]);
    std::optional<FoldedReading> folded =
        readFolded(normalized, weight, cycle, table, carrierInSilence);
    if (!folded) continue;
    // A cycle holding the ident more than once is a multiple of the true one:
    // that is tried, and this kept only in case nothing else reads.
    if (folded->alike > 1) {
      cycles.push_back(cycle / folded->alike);
      if (!multiple) {
        multiple = std::move(folded);
        multipleCycle = cycle;
      }
      continue;
    }
    // The same reading at a shorter cycle is the cycle: a longer one holds it twice.
    const bool same = chosen && chosen->signal.heard == folded->signal.heard &&
                      chosen->signal.polarity == folded->signal.polarity;
    // A cycle read as the trainer would have played it beats one that is not.
    const double fitLead = chosen ? folded->trainerFit - chosen->trainerFit : 0;
    const bool better = std::abs(fitLead) > kTrainerFitLead ? fitLead > 0
                        : same                              ? cycle < chosenCycle
                                                            : folded->misfit < chosen->misfit;
    if (!chosen || better) {
      chosen = std::move(folded);
      chosenCycle = cycle;
    }
  }
  if (!chosen && multiple) {
    chosen = std::move(multiple);
    chosenCycle = multipleCycle;
  }
  std::optional<HeardSignal> signal;
  Levels final = levels;
  if (chosen) {
    signal = std::move(chosen->signal);
    out.keyedFromSeconds = chosen->keyedFromSeconds;
    out.keyedToSeconds = chosen->keyedToSeconds;
    Levels again = levelsFromStates(smooth, chosen->keyed);
    const Placed placedAgain = placedBetween(power, again);
    if (std::optional<FoldedReading> better = readFolded(placedAgain.normalized, placedAgain.weight,
                                                         chosenCycle, table, carrierInSilence);
        better && better->signal.confidence >= signal->confidence &&
        better->trainerFit >= chosen->trainerFit - kTrainerFitLead) {
      signal = std::move(better->signal);
      out.keyedFromSeconds = better->keyedFromSeconds;
      out.keyedToSeconds = better->keyedToSeconds;
      final = std::move(again);
    }
  }
  if (!signal) {
    signal = readEach(normalized, table);
    if (signal) {
      out.keyedFromSeconds = signal->firstSeconds;
      out.keyedToSeconds = signal->lastSeconds;
    }
  }
  if (!signal) return out;
  signal->pitchHz = pitchHz;
  const double signalPower = 2 * final.highLevel - noiseDensity * tone.noiseBandwidthHz;
  signal->snrDb =
      10 * std::log10(std::max(signalPower, 1e-30) / (noiseDensity * kNoiseBandHz + 1e-30));
  out.signal = std::move(signal);
  return out;
}

}  // namespace varnolt::listen
