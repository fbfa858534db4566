#include "listen/interpretation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "listen/baseband.h"
#include "listen/tempo.h"

namespace varnolt::listen {
namespace {

constexpr double kClusterRatio = 1.6;  // lengths this far apart are of two kinds (1 and 3 units)
constexpr double kLongMarkOverDash = 1.6;
constexpr double kLongMarkUnits = 4;
constexpr double kGapOverSpace = 1.3;  // a cut needs a space this much longer than a letter space
constexpr double kCopyShare = 0.75;
constexpr std::size_t kMostCuts = 6;
constexpr double kLoneDashFrames = 0.22 * 200;  // at the envelope rate
constexpr double kLongOverUnit = 2;
constexpr double kClearStep = 2;        // lengths this far apart are dots and dashes by themselves
constexpr double kLongestElement = 10;  // of the shortest run: past this a mark is no dash
constexpr double kOtherShortAtMost = 2;
constexpr double kFirstMarkOverUnit = 2.5;
constexpr double kFirstMarkOfDashes = 0.85;
constexpr double kNegativeWithoutCarrier = 0.3;
// A cycle that lays on the trainer's own timing of a reading, run for run,
// within about a tenth of a dot: the reading the trainer would have played.
constexpr double kTrainerFitBonus = 1.5;
constexpr double kTrainerFitSpread = 0.2;  // of a dot, root mean square
constexpr double kTrainerWholeCycle = 0.5;
constexpr double kTrainerMostEdge =
    0.4;  // of a dot: tones measured this much long or short at most
constexpr double kTrainerDot = 1.0 / 9 * 7 / 8;  // of a whole note
// A reading this far ahead of its mirror of the other polarity is sure of
// its polarity; level with it, half as sure as its runs are clear.
constexpr double kClearOfMirror = 1.5;
constexpr double kLeastSureness = 0.5;
// Against a dash that fills the gap: the same runs read as the gap's tone
// of the other polarity, without a DAID, are the likelier.
constexpr double kFillingDash = 0.7;
constexpr double kWordSpaceUnits = 6;
constexpr double kPastLetterSpaceUnits = 4.5;
constexpr double kLongestDaidSeconds = 6;

// Which of `lengths` are long (3 units) rather than short: by the widest step
// between them when there is one, else all by the other kind's short length.
std::vector<bool> longOnes(const std::vector<double>& lengths, double shortReference) {
  std::vector<bool> out(lengths.size(), false);
  if (lengths.empty()) return out;
  std::vector<double> sorted = lengths;
  std::ranges::sort(sorted);
  double widest = 1, split = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const double ratio = sorted[i] / std::max(sorted[i - 1], 1e-9);
    if (ratio > widest) {
      widest = ratio;
      split = std::sqrt(sorted[i] * sorted[i - 1]);
    }
  }
  if (widest < kClusterRatio) {
    double mean = 0;
    for (double l : lengths) mean += l;
    mean /= static_cast<double>(lengths.size());
    // Nothing to measure against: a mark of a fifth of a second is a slow dot or a dash.
    const double reference = shortReference > 0 ? 2 * shortReference : kLoneDashFrames;
    split = mean >= reference ? 0 : 1e18;
  }
  for (std::size_t i = 0; i < lengths.size(); ++i) out[i] = lengths[i] >= split;
  return out;
}

// The largest ratio between two neighbouring lengths, sorted.
double widestStep(const std::vector<double>& lengths) {
  std::vector<double> sorted = lengths;
  std::ranges::sort(sorted);
  double widest = 1;
  for (std::size_t i = 1; i < sorted.size(); ++i)
    widest = std::max(widest, sorted[i] / std::max(sorted[i - 1], 1e-9));
  return widest;
}

double shortestCluster(const std::vector<double>& lengths) {
  if (lengths.empty()) return 0;
  std::vector<double> sorted = lengths;
  std::ranges::sort(sorted);
  double sum = 0;
  std::size_t n = 0;
  for (double l : sorted) {
    if (l > kClusterRatio * sorted.front()) break;
    sum += l;
    ++n;
  }
  return sum / static_cast<double>(n);
}

// The first of `lengths` as long as the others' dashes, where those stand
// clear of their dots: a fade that lengthens the tones between the marks
// leaves the marks themselves alike.
bool asLongAsTheDashes(const std::vector<double>& lengths, const std::vector<bool>& isLong) {
  double shortestDash = 1e18, longestDot = 0;
  for (std::size_t i = 1; i < lengths.size(); ++i) {
    if (isLong[i])
      shortestDash = std::min(shortestDash, lengths[i]);
    else
      longestDot = std::max(longestDot, lengths[i]);
  }
  if (shortestDash == 1e18 || shortestDash < kClearStep * longestDot) return false;
  return lengths.front() >= kFirstMarkOfDashes * shortestDash;
}

struct Candidate {
  Interpretation interpretation;
  bool valid = false;
  bool fill = false;  // cut after a long mark that fills the gap
};

Candidate readCut(std::span<const Run> runs, std::size_t cut, bool fill, bool positive,
                  const Unit& unit, const MorseTable& table, SilenceCarrier carrierInSilence) {
  Candidate out;
  out.fill = fill;
  const std::size_t n = runs.size();
  const bool markTone = positive;
  // The runs of the repetition, from the first after the cut round to the cut.
  std::vector<std::size_t> order;
  for (std::size_t k = 1; k < n; ++k) order.push_back((cut + k) % n);
  while (!order.empty() && runs[order.front()].tone != markTone) order.erase(order.begin());
  while (!order.empty() && runs[order.back()].tone != markTone) order.pop_back();
  if (order.empty()) return out;
  bool daid = false;
  std::size_t daidMark = 0;
  std::vector<std::size_t> marks, spaces;
  for (std::size_t i : order) (runs[i].tone == markTone ? marks : spaces).push_back(i);
  // The DAID: a last mark far longer than any dash before it.
  if (marks.size() >= 2) {
    double longestBefore = 0;
    for (std::size_t k = 0; k + 1 < marks.size(); ++k)
      longestBefore = std::max(longestBefore, runs[marks[k]].length);
    const double last = runs[marks.back()].length;
    if (last >= kLongMarkOverDash * longestBefore && last >= kLongMarkUnits * unit.frames) {
      // A DAID stands apart from the ident, a letter space or more after its
      // last element: a long mark that follows an element space closely is a
      // negative's long tone read the other way round.
      const double before = runs[(marks.back() + n - 1) % n].length;
      double shortest = 1e18;
      for (std::size_t i : spaces)
        if (i != (marks.back() + n - 1) % n) shortest = std::min(shortest, runs[i].length);
      if (shortest == 1e18)
        for (std::size_t k = 0; k + 1 < marks.size(); ++k)
          shortest = std::min(shortest, runs[marks[k]].length);
      if (before < kLongOverUnit * shortest) return out;
      daid = true;
      daidMark = marks.back();
      marks.pop_back();
      while (!order.empty() && order.back() != marks.back()) order.pop_back();
      spaces.clear();
      for (std::size_t i : order)
        if (runs[i].tone != markTone) spaces.push_back(i);
    }
  }
  if (fill && !daid) return out;  // a cut after a long mark is only the filling DAID's
  // A DAID before the gap lasts seconds at most; a longer mark there is the
  // gap itself (of the other polarity, or a fade through a repetition).
  if (daid && !fill && runs[daidMark].length > kLongestDaidSeconds * kEnvelopeRate) return out;
  std::vector<double> markLengths, spaceLengths;
  for (std::size_t i : marks) markLengths.push_back(runs[i].length);
  for (std::size_t i : spaces) spaceLengths.push_back(runs[i].length);
  const double shortMark = shortestCluster(markLengths);
  const double shortSpace = spaceLengths.empty() ? shortMark : shortestCluster(spaceLengths);
  const auto atLeast = [&](double units, double length) {
    return length >= units * shortSpace && length >= units * unit.frames;
  };
  const auto wordSpace = [&](double length) { return atLeast(kWordSpaceUnits, length); };
  // A dash that fills the gap leaves about a letter space either side: past
  // that, the space is the gap, and the dash a DAID before it.
  if (fill && (atLeast(kPastLetterSpaceUnits, runs[(daidMark + n - 1) % n].length) ||
               atLeast(kPastLetterSpaceUnits, runs[cut].length)))
    return out;
  // Each kind measured against the other's short ones (one unit), which stay
  // true where a keyer's long gap tone runs into the first mark; against its
  // own kind only when the other holds no short ones.
  // A kind that falls clearly into two lengths is split between them
  // whatever the other's: a keyer that sounds its tones short and its
  // silences long (as the trainer does) leaves its dashes under twice its
  // element spaces.
  const auto classify = [](const std::vector<double>& lengths, double own, double other,
                           bool otherThere) {
    // The other kind at least twice this one's shortest: that shortest is a
    // unit (the other's a dash or a letter space), and a lone length near it
    // is short however slow the beacon.
    if (otherThere && other >= kOtherShortAtMost * own) return longOnes(lengths, own);
    if (!otherThere || widestStep(lengths) >= kClearStep) return longOnes(lengths, 0);
    std::vector<bool> kinds;
    for (double l : lengths) kinds.push_back(l >= kLongOverUnit * other);
    return kinds;
  };
  std::vector<bool> longMark = classify(markLengths, shortMark, shortSpace, !spaceLengths.empty());
  // A negative's first mark follows the long tone, which a keyer that
  // sounds its notes short lets run out into it: a dash only when clearly one.
  if (!positive && !fill && !spaceLengths.empty() && shortSpace < kOtherShortAtMost * shortMark &&
      markLengths.size() >= 2)
    longMark.front() = markLengths.front() >= kFirstMarkOverUnit * shortSpace ||
                       asLongAsTheDashes(markLengths, longMark);
  const std::vector<bool> longSpace = classify(spaceLengths, shortSpace, shortMark, true);
  // A long mark is a DAID or the gap, never a letter's dash.
  const double shortest = std::min(shortMark, shortSpace);
  for (double l : markLengths)
    if (l > kLongestElement * shortest) return out;
  double score = 0;
  // The marks and spaces in the positive's form, and the keying as sounded.
  std::string line, keying;
  std::size_t m = 0, s = 0;
  Reading& reading = out.interpretation.reading;
  reading.margin = 1;
  double marginSum = 0;
  for (std::size_t i : order) {
    const Run& run = runs[i];
    const bool isMark = run.tone == markTone;
    const bool three = isMark ? longMark[m++] : longSpace[s++];
    if (!isMark && three && wordSpace(run.length)) score -= 1.5;  // a word space inside an ident
    const std::size_t units = three ? 3 : 1;
    line.append(units, isMark ? '_' : ' ');
    keying.append(units, run.tone ? '_' : ' ');
    reading.margin = std::min(reading.margin, run.margin);
    marginSum += run.margin;
  }
  reading.meanMargin = static_cast<float>(marginSum / static_cast<double>(order.size()));
  const std::optional<std::string> characters = charactersOf(line, table);
  if (!characters) return out;
  double length = 0;
  for (std::size_t i : order) length += runs[i].length;
  std::size_t daidIndex = 0;
  if (daid) {
    // The DAID itself, and the space before it, in the keying.
    const std::size_t lastMark = marks.back();
    for (std::size_t k = 1; k < n; ++k) {
      const std::size_t i = (lastMark + k) % n;
      if (runs[i].tone == markTone) {
        daidIndex = i;
        break;
      }
      keying.append(runs[i].length >= 2 * shortSpace ? 3 : 1, runs[i].tone ? '_' : ' ');
      length += runs[i].length;
    }
    keying.append(
        static_cast<std::size_t>(std::max(5L, std::lround(runs[daidIndex].length / unit.frames))),
        markTone ? '_' : ' ');
    length += runs[daidIndex].length;
  }
  const std::size_t joins = static_cast<std::size_t>(std::ranges::count(*characters, '+'));
  const std::size_t letters = characters->size() - joins;
  if (letters == 1) score -= 0.2;
  if (letters == 4) score -= 1.5;
  if (letters >= 5) score -= 3 + static_cast<double>(letters - 5);
  score -= 2.5 * static_cast<double>(joins);
  if (std::isdigit(static_cast<unsigned char>(characters->front()))) score -= 1;
  // The gap stands out: longer than any other run of the repetition.
  double longestInside = 0;
  for (std::size_t i : order) longestInside = std::max(longestInside, runs[i].length);
  // A dash that fills the gap is the gap: it stands out as the long tone of
  // the other polarity's reading of the same runs does.
  const double gapLength = fill ? runs[daidIndex].length : runs[cut].length;
  score += 0.7 * std::clamp(std::log(gapLength / std::max(longestInside, 1e-9)), -2.0, 2.0);
  if (fill) score -= kFillingDash;
  if (daid) score -= 0.2;
  if (!positive)
    score += carrierInSilence == SilenceCarrier::kClear ? 2.5 : -kNegativeWithoutCarrier;

  reading.polarity = positive ? Polarity::kPositive : Polarity::kNegative;
  reading.keying = keying;
  reading.start = runs[order.front()].start;
  reading.end = reading.start + length;
  Interpretation& result = out.interpretation;
  result.ident = *characters + (daid ? "=" : "");
  if (positive) {
    reading.heard = result.ident;
  } else {
    // What is heard of negative keying: its tones between the first and last
    // marks, and "=" for the long tone between repeats when no DAID takes its place.
    std::string tones;
    std::string sounded = line;  // the negative's tones are the positive's spaces
    for (char& c : sounded) c = c == '_' ? ' ' : '_';
    const std::size_t from = sounded.find('_'), to = sounded.rfind('_');
    if (from != std::string::npos) tones = sounded.substr(from, to - from + 1);
    std::optional<std::string> heard = !tones.empty() ? charactersOf(tones, table) : std::nullopt;
    reading.heard = (heard ? *heard : std::string()) + (daid ? "" : "=");
  }
  // Gaps as long as this one elsewhere in the cycle: more repetitions in it.
  // A DAID in the middle of the gap halves it. Where the dash fills the gap,
  // the cut is a letter space, and the dashes as long as it count.
  const double cutLength = fill ? runs[daidIndex].length : runs[cut].length;
  int gaps = 0;
  for (const Run& run : runs)
    if ((run.tone == markTone) == fill && run.length >= kCopyShare * cutLength) ++gaps;
  if (daid && !fill) gaps = (gaps + 1) / 2;
  result.copies = std::max(1, gaps);
  result.score = score;
  out.valid = true;
  return out;
}

// How near `runs` (one cycle, circular) come to the trainer's own runs of
// `ident`: 1 when they lay on them exactly, towards 0 as they stray.
double trainerFit(std::span<const Run> runs, std::string_view ident, bool negative,
                  const MorseTable& table) {
  const std::vector<TimedRun> timed = trainerCycle(ident, negative, table);
  const std::size_t n = runs.size();
  if (timed.size() != n || n < 2) return 0;
  double best = 1e9;
  for (std::size_t r = 0; r < n; ++r) {
    if (runs[r].tone != timed[0].tone) continue;
    // Least squares in the scale and in how far every tone's edges sit
    // inside the trainer's (a filter's rise moves them all alike).
    double tt = 0, ts = 0, ss = 0, mt = 0, ms = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const double t = timed[k].length, sign = timed[k].tone ? 1 : -1;
      const double m = runs[(r + k) % n].length;
      tt += t * t;
      ts += t * sign;
      ss += sign * sign;
      mt += m * t;
      ms += m * sign;
    }
    // Two runs fit any scale and edge exactly: there the scale alone is fitted.
    const double determinant = n > 2 ? tt * ss - ts * ts : tt;
    if (std::abs(determinant) < 1e-12) continue;
    const double scale = n > 2 ? (mt * ss - ms * ts) / determinant : mt / tt;
    const double edge = n > 2 ? (tt * ms - ts * mt) / determinant : 0;
    if (scale <= 0 || std::abs(edge) > kTrainerMostEdge * scale * kTrainerDot) continue;
    double squares = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const double miss =
          runs[(r + k) % n].length - scale * timed[k].length - (timed[k].tone ? edge : -edge);
      squares += miss * miss;
    }
    // Two lengths fitted: the misses have n - 2 degrees of freedom left (of
    // two runs, one: the scale alone was fitted).
    const double left = static_cast<double>(n > 2 ? n - 2 : 1);
    best = std::min(best, std::sqrt(squares / left) / (scale * kTrainerDot));
  }
  return std::exp(-(best / kTrainerFitSpread) * (best / kTrainerFitSpread));
}

// A dash that fills the gap read one way is the gap of the other polarity
// read the other way, run for run: the likeliest reading of the other
// polarity than `of`'s, where either is read with a filling dash.
std::optional<std::size_t> mirrorOf(const std::vector<Candidate>& candidates, std::size_t of) {
  std::optional<std::size_t> mirror;
  const Candidate& own = candidates[of];
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const Candidate& c = candidates[k];
    if (c.interpretation.reading.polarity == own.interpretation.reading.polarity ||
        !(c.fill || own.fill))
      continue;
    if (!mirror || c.interpretation.score > candidates[*mirror].interpretation.score) mirror = k;
  }
  return mirror;
}

}  // namespace

std::optional<Interpretation> interpretCycle(std::span<const Run> runs, const Unit& unit,
                                             const MorseTable& table,
                                             SilenceCarrier carrierInSilence) {
  const std::size_t n = runs.size();
  if (n < 2) return std::nullopt;
  std::vector<Candidate> candidates;
  for (const bool positive : {true, false}) {
    const bool spaceTone = !positive;
    // Cuts: the longest spaces, and the space after each long mark.
    std::vector<std::size_t> spaces, marks;
    for (std::size_t i = 0; i < n; ++i) (runs[i].tone == spaceTone ? spaces : marks).push_back(i);
    if (spaces.empty() || marks.empty()) continue;
    std::ranges::sort(
        spaces, [&](std::size_t a, std::size_t b) { return runs[a].length > runs[b].length; });
    std::vector<double> spaceLengths;
    for (std::size_t i : spaces) spaceLengths.push_back(runs[i].length);
    // One unit: the shortest spaces, or the shortest marks when every space
    // is long (a single letter and its DAID).
    std::vector<double> markLengths;
    for (std::size_t i : marks) markLengths.push_back(runs[i].length);
    const double letter = 3 * std::min(shortestCluster(spaceLengths), shortestCluster(markLengths));
    for (std::size_t k = 0; k < spaces.size() && k < kMostCuts; ++k) {
      const std::size_t i = spaces[k];
      if (k > 0 && runs[i].length < kGapOverSpace * letter) break;
      Candidate c = readCut(runs, i, false, positive, unit, table, carrierInSilence);
      if (c.valid) candidates.push_back(std::move(c));
    }
    for (std::size_t i : marks) {
      const std::size_t after = (i + 1) % n;
      if (runs[after].tone != spaceTone) continue;
      Candidate c = readCut(runs, after, true, positive, unit, table, carrierInSilence);
      if (c.valid) candidates.push_back(std::move(c));
    }
  }
  if (candidates.empty()) return std::nullopt;
  for (Candidate& c : candidates) {
    Interpretation& i = c.interpretation;
    const double fit = trainerFit(runs, i.ident, i.reading.polarity == Polarity::kNegative, table);
    i.score += kTrainerFitBonus * fit;
    i.trainerFit = fit;
    // The trainer's whole cycle, run for run: it holds the ident once.
    if (fit >= kTrainerWholeCycle) i.copies = 1;
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < candidates.size(); ++k)
    if (candidates[k].interpretation.score > candidates[best].interpretation.score) best = k;
  // A positive's silences hold no carrier: where the runs read as well the
  // negative's way, a carrier heard in them makes it the negative. The runs
  // still say no more of it than they did.
  if (const std::optional<std::size_t> mirror = mirrorOf(candidates, best);
      mirror && carrierInSilence != SilenceCarrier::kNone &&
      candidates[best].interpretation.reading.polarity == Polarity::kPositive)
    best = *mirror;
  Interpretation result = candidates[best].interpretation;
  double runnerUp = -1e9;
  for (const Candidate& c : candidates)
    if (c.interpretation.ident != result.ident ||
        c.interpretation.reading.polarity != result.reading.polarity)
      runnerUp = std::max(runnerUp, c.interpretation.score);
  result.lead = result.score - runnerUp;
  // Where both readings come near, the cycle says little of which it is.
  const std::optional<std::size_t> mirrorIndex = mirrorOf(candidates, best);
  const double mirror = mirrorIndex ? candidates[*mirrorIndex].interpretation.score : -1e9;
  result.polaritySureness =
      std::clamp(kLeastSureness + (1 - kLeastSureness) * (result.score - mirror) / kClearOfMirror,
                 kLeastSureness, 1.0);
  return result;
}

}  // namespace varnolt::listen
