#include "listen/reading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnolt::listen {
namespace {

constexpr float kDeepSilence = 0.2f;
constexpr float kDaidAgreement = 0.6f;
constexpr double kGapFragmentUnits = 5;

bool isLong(const Run& run, const Unit& unit) { return run.length >= unit.longFrames; }

int unitsOf(const Run& run, const Unit& unit) {
  if (isLong(run, unit))
    return std::max(5, static_cast<int>(std::lround(run.length / unit.frames)));
  return run.length < (run.tone ? unit.toneSplit : unit.spaceSplit) ? 1 : 3;
}

struct Section {
  std::size_t first, last;  // indices of short runs, inclusive
};

// Maximal stretches of short runs with a long run on both sides.
std::vector<Section> sectionsOf(std::span<const Run> runs, const Unit& unit, bool circular) {
  std::vector<Section> sections;
  const std::size_t n = runs.size();
  std::size_t i = 0;
  // A circular cycle starts with its longest run; a linear one counts only
  // sections that a long run closes at both ends.
  while (i < n) {
    if (isLong(runs[i], unit)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && !isLong(runs[j], unit)) ++j;
    const bool closedBefore = i > 0;
    const bool closedAfter = j < n || (circular && isLong(runs[0], unit));
    if (closedBefore && closedAfter) sections.push_back({i, j - 1});
    i = j;
  }
  return sections;
}

bool beginsWith(std::span<const Run> runs, const Section& s, bool tone) {
  return runs[s.first].tone == tone && runs[s.last].tone == tone;
}

}  // namespace

std::optional<Polarity> polarityOf(std::span<const Run> runs, const Unit& unit, bool circular) {
  double vote = 0, longTone = 0, longSilence = 0;
  for (const Run& run : runs)
    if (isLong(run, unit)) (run.tone ? longTone : longSilence) += run.length;
  for (const Section& s : sectionsOf(runs, unit, circular)) {
    const double weight = static_cast<double>(s.last - s.first + 1);
    // A section's ends are tones in positive keying, silences in negative keying.
    vote += weight * ((runs[s.first].tone ? 1 : -1) + (runs[s.last].tone ? 1 : -1));
  }
  if (vote == 0) {
    if (longTone == longSilence) return std::nullopt;
    return longSilence > longTone ? Polarity::kPositive : Polarity::kNegative;
  }
  return vote > 0 ? Polarity::kPositive : Polarity::kNegative;
}

std::optional<std::string> charactersOf(const std::string& line, const MorseTable& table) {
  std::string out;
  std::size_t begin = 0;
  while (begin < line.size()) {
    std::size_t end = line.find("   ", begin);
    if (end == std::string::npos) end = line.size();
    // The group's elements, written the fewest ways as table characters.
    std::vector<std::string> elements;
    for (std::size_t i = begin; i < end;) {
      std::size_t j = i;
      while (j < end && line[j] == '_') ++j;
      elements.push_back(line.substr(i, j - i));
      i = j + 1;
    }
    const std::size_t n = elements.size();
    std::vector<std::size_t> fewest(n + 1, std::numeric_limits<std::size_t>::max());
    std::vector<std::pair<std::size_t, char>> choice(n + 1);
    fewest[n] = 0;
    for (std::size_t i = n; i-- > 0;) {
      std::string pattern;
      for (std::size_t j = i + 1; j <= n; ++j) {
        pattern += (j > i + 1 ? " " : "") + elements[j - 1];
        for (int row = 1; row <= table.rowCount; ++row) {
          const MorseRow& r = table.row(row);
          const bool character =
              r.key.size() == 1 && std::isalnum(static_cast<unsigned char>(r.key[0]));
          if (!character || r.pattern != pattern ||
              fewest[j] == std::numeric_limits<std::size_t>::max())
            continue;
          if (fewest[j] + 1 < fewest[i]) {
            fewest[i] = fewest[j] + 1;
            choice[i] = {j, r.key[0]};
          }
          break;
        }
      }
    }
    if (n == 0 || fewest[0] == std::numeric_limits<std::size_t>::max()) return std::nullopt;
    for (std::size_t i = 0; i < n; i = choice[i].first) {
      if (i > 0) out += '+';
      out += choice[i].second;
    }
    begin = end;
    while (begin < line.size() && line[begin] == ' ') ++begin;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::vector<Reading> readSections(std::span<const Run> runs, const Unit& unit, bool circular,
                                  Polarity polarity, const MorseTable& table,
                                  std::span<const float> agreement) {
  std::vector<Reading> readings;
  const bool positive = polarity == Polarity::kPositive;
  // The DAID: a long run of the ident's own kind (tone in positive keying) in
  // the gap. A negative's must be as deep as keying: a fade of the carrier
  // between repeats sinks below half its level but stays well above silence.
  // It sits inside the gap, so a long run of the other kind lies either side
  // of it, or just past a few units that noise cut from it: a long run
  // inside the ident is elements that noise or a fade ran together.
  const std::size_t n = runs.size();
  const auto longAt = [&](std::size_t i, bool before) {
    double crossed = 0;
    for (std::size_t step = 1; step < n; ++step) {
      if (!circular && (before ? i < step : i + step >= n)) return true;
      const Run& next = runs[before ? (i + n - step) % n : (i + step) % n];
      if (isLong(next, unit)) return next.tone != positive;
      crossed += next.length;
      if (crossed >= kGapFragmentUnits * unit.frames) return false;
    }
    return false;
  };
  bool daid = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Run& run = runs[i];
    const bool held = agreement.empty() || agreement[i] >= kDaidAgreement;
    if (isLong(run, unit) && run.tone == positive && (positive || run.mean < kDeepSilence) &&
        held && longAt(i, true) && longAt(i, false))
      daid = true;
  }
  for (Section s : sectionsOf(runs, unit, circular)) {
    // Positive sections run from tone to tone, negative ones from silence to silence.
    while (s.first < s.last && runs[s.first].tone != positive) ++s.first;
    while (s.last > s.first && runs[s.last].tone != positive) --s.last;
    if (!beginsWith(runs, s, positive)) continue;
    Reading reading;
    reading.polarity = polarity;
    reading.start = runs[s.first].start;
    reading.end = reading.start;
    reading.margin = 1;
    double marginSum = 0;
    for (std::size_t i = s.first; i <= s.last; ++i) {
      reading.keying.append(static_cast<std::size_t>(unitsOf(runs[i], unit)),
                            runs[i].tone ? '_' : ' ');
      reading.end += runs[i].length;
      reading.margin = std::min(reading.margin, runs[i].margin);
      marginSum += runs[i].margin;
    }
    reading.meanMargin = static_cast<float>(marginSum / static_cast<double>(s.last - s.first + 1));
    // What is heard of negative keying is its tones between the long ones:
    // the silences at the ends are the positive's first and last elements.
    std::string heardLine = reading.keying;
    if (!positive) {
      const std::size_t from = heardLine.find('_'), to = heardLine.rfind('_');
      if (from == std::string::npos) continue;
      heardLine = heardLine.substr(from, to - from + 1);
    }
    const std::optional<std::string> characters = charactersOf(heardLine, table);
    if (!characters) continue;
    reading.heard = *characters;
    // "=": the positive's DAID; for negative keying, the long tone heard whole between repeats.
    if (positive ? daid : !daid) reading.heard += '=';
    readings.push_back(std::move(reading));
  }
  return readings;
}

}  // namespace varnolt::listen
