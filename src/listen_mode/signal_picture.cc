#include "listen_mode/signal_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "listen_mode/short_spectrum.h"
#include "listen_mode/report_text.h"
#include "morse/keying.h"

namespace varnolt {
namespace {

using listen::HeardSignal;
using listen::Polarity;
namespace layout = picture_layout;

// A beacon keys its ident at a steady speed: one unit is 1.2 / WPM seconds.
double unitSeconds(const HeardSignal& signal) { return signal.wpm > 0 ? 1.2 / signal.wpm : 0.1; }

double cycleOf(const HeardSignal& signal) {
  if (signal.cycleSeconds > 0) return signal.cycleSeconds;
  return std::max(1.0, static_cast<double>(signal.keying.size()) * unitSeconds(signal));
}

std::string minutes(double seconds) {
  const long total = std::lround(std::max(seconds, 0.0));
  if (total >= 3600) return printed("%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return printed("%ld:%02ld", total / 60, total % 60);
}

std::string inverted(const std::string& keying) {
  std::string out = keying;
  for (char& c : out) c = c == '_' ? ' ' : '_';
  return out;
}

// The strip's levels: dB of each column's short spectrum at each row's pitch,
// from the quietest fifth up to the loudest.
std::vector<float> stripLevels(std::span<const float> samples, double sampleRate,
                               const PictureWindow& window, double topHz, double bottomHz,
                               double unit) {
  const double seconds = window.to - window.from;
  const double perColumn = seconds / layout::kStripColumns;
  // Shorter than half a unit, so a mark's edges stay sharp; long enough to
  // tell the tone from its neighbours.
  const double windowSeconds = std::clamp(unit * 0.5, 0.006, 0.03);
  const auto windowSamples = static_cast<std::size_t>(windowSeconds * sampleRate);
  std::size_t size = 256;
  while (size < windowSamples * 4) size *= 2;
  ShortSpectrum spectrum(windowSamples, size);
  std::vector<float> levels(static_cast<std::size_t>(layout::kStripColumns) * layout::kStripRows,
                            -200.0F);
  std::vector<float> column(windowSamples);
  for (int c = 0; c < layout::kStripColumns; ++c) {
    const double centre = (c + 0.5) * perColumn;
    const long first = std::lround(centre * sampleRate) - static_cast<long>(windowSamples / 2);
    bool any = false;
    for (std::size_t i = 0; i < windowSamples; ++i) {
      const long at = first + static_cast<long>(i);
      const bool inside = at >= 0 && at < static_cast<long>(samples.size());
      column[i] = inside ? samples[static_cast<std::size_t>(at)] : 0.0F;
      any = any || inside;
    }
    if (!any) continue;
    const std::span<const float> power = spectrum.power(column);
    for (int r = 0; r < layout::kStripRows; ++r) {
      const double hz = topHz - (r + 0.5) * (topHz - bottomHz) / layout::kStripRows;
      const double bin = std::clamp(hz * static_cast<double>(size) / sampleRate, 0.0,
                                    static_cast<double>(power.size() - 2));
      const auto low = static_cast<std::size_t>(bin);
      const double f = bin - static_cast<double>(low);
      const double p = power[low] * (1 - f) + power[low + 1] * f;
      levels[static_cast<std::size_t>(r * layout::kStripColumns + c)] =
          static_cast<float>(10 * std::log10(p + 1e-20));
    }
  }
  std::vector<float> sorted;
  for (float level : levels)
    if (level > -199) sorted.push_back(level);
  if (sorted.empty()) return std::vector<float>(levels.size(), 0.0F);
  std::sort(sorted.begin(), sorted.end());
  const float floor = sorted[sorted.size() / 5];
  const float top = sorted[sorted.size() - 1 - sorted.size() / 1000];
  const float range = std::max(top - floor, 1.0F);
  for (float& level : levels) level = std::clamp((level - floor) / range, 0.0F, 1.0F);
  return levels;
}

// Where each letter of `ident` sits in the repetition `positive` (the unit its
// keying's middle falls on), found by sliding the ident's keying round the
// repetition to where it matches best.
struct LetterPlace {
  char letter;
  double unit;
};
std::vector<LetterPlace> letterPlaces(const std::string& ident, const std::string& positive,
                                      const MorseTable& table) {
  struct Span {
    char letter;
    std::size_t from, length;
  };
  std::vector<Span> spans;
  std::string line;
  for (char c : ident) {
    const std::string* pattern = findPattern(table, std::string(1, c));
    if (pattern == nullptr || c == ' ' || c == '=' || c == '+') continue;
    if (!line.empty()) line += "   ";
    spans.push_back({c, line.size(), pattern->size()});
    line += *pattern;
  }
  const std::size_t length = positive.size();
  if (spans.empty() || length == 0) return {};
  std::size_t best = 0;
  std::size_t bestMisses = line.size() + 1;
  for (std::size_t shift = 0; shift < length; ++shift) {
    std::size_t misses = 0;
    for (std::size_t i = 0; i < line.size() && misses < bestMisses; ++i)
      misses += (line[i] == '_') != (positive[(shift + i) % length] == '_');
    if (misses < bestMisses) {
      bestMisses = misses;
      best = shift;
    }
  }
  std::vector<LetterPlace> places;
  for (const Span& span : spans)
    places.push_back(
        {span.letter, std::fmod(static_cast<double>(best + span.from) + span.length / 2.0,
                                static_cast<double>(length))});
  return places;
}

// The marks of `keying` on the reading's own grid: repetitions from where one
// starts, a unit of 1.2 / WPM seconds each, in strip columns. Between one
// repetition and the next the tone is off, or on (`gapIsTone`: what a
// negative beacon sends there).
std::vector<ColumnSpan> gridMarks(const std::string& keying, const HeardSignal& signal,
                                  const PictureWindow& window, bool gapIsTone) {
  std::vector<ColumnSpan> marks;
  const double unit = unitSeconds(signal);
  const double cycle = cycleOf(signal);
  const double perSecond = layout::kStripColumns / (window.to - window.from);
  const auto firstRepeat =
      static_cast<long>(std::floor((window.from - signal.keyingStartSeconds) / cycle)) - 1;
  for (long k = firstRepeat; signal.keyingStartSeconds + (k - 1) * cycle < window.to; ++k) {
    const double start = signal.keyingStartSeconds + static_cast<double>(k) * cycle;
    for (std::size_t i = 0; i < keying.size();) {
      if (keying[i] != '_') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < keying.size() && keying[j] == '_') ++j;
      marks.push_back({(start + static_cast<double>(i) * unit - window.from) * perSecond,
                       (start + static_cast<double>(j) * unit - window.from) * perSecond});
      i = j;
    }
    const double end = start + static_cast<double>(keying.size()) * unit;
    if (gapIsTone && end < start + cycle)
      marks.push_back({(end - window.from) * perSecond, (start + cycle - window.from) * perSecond});
  }
  // A mark that runs on into the next is one.
  std::vector<ColumnSpan> joined;
  for (const ColumnSpan& mark : marks) {
    if (!joined.empty() && mark.from - joined.back().to < 0.5)
      joined.back().to = std::max(joined.back().to, mark.to);
    else
      joined.push_back(mark);
  }
  return joined;
}

// From the reading's grid to where the strip shows the tone. A sender's
// spacing is rarely the reading's whole units (a longer gap between letters,
// a slower dash), so each mark read is drawn on the run of tone it stands
// for: the marks and the strip's runs are paired in order, each pair as alike
// in length and as near the pair before in its shift as can be, a mark or a
// run left unpaired when that costs less. A pair anchors the mark's start (its
// end too when the two are about as long); between anchors the grid is
// stretched evenly, and a mark without a run stays where the grid puts it.
class ColumnWarp {
 public:
  ColumnWarp(const std::vector<ColumnSpan>& grid, const std::vector<float>& tone,
             double unitColumns) {
    const std::vector<ColumnSpan> runs = toneRuns(tone);
    // Only the marks the strip shows can be paired.
    std::vector<ColumnSpan> marks;
    for (const ColumnSpan& mark : grid)
      if (mark.to > -2 * unitColumns && mark.from < tone.size() + 2 * unitColumns)
        marks.push_back(mark);
    const std::size_t n = marks.size();
    const std::size_t m = runs.size();
    if (n == 0 || m == 0 || unitColumns <= 0) return;
    constexpr double kUnpaired = 2.0;  // in units of mismatch
    constexpr std::size_t kMostSkipped = 4;  // in a row, between two pairs
    const auto shift = [&](std::size_t i, std::size_t j) { return runs[j].from - marks[i].from; };
    const auto lengthMiss = [&](std::size_t i, std::size_t j) {
      return std::abs((runs[j].to - runs[j].from) - (marks[i].to - marks[i].from)) / unitColumns;
    };
    // Far from where the grid puts it, a run is another mark's (a repetition
    // sounds alike a cycle on).
    const auto pairCost = [&](std::size_t i, std::size_t j) {
      return lengthMiss(i, j) + std::max(0.0, std::abs(shift(i, j)) / unitColumns - 6);
    };
    // best[i][j]: mark i paired with run j as the last pair so far.
    constexpr double kNone = 1e18;
    std::vector<std::vector<double>> best(n, std::vector<double>(m, kNone));
    std::vector<std::vector<std::pair<int, int>>> from(n, std::vector<std::pair<int, int>>(m));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < m; ++j) {
        if (lengthMiss(i, j) > 2) continue;  // a dot is no dash
        const double own = pairCost(i, j);
        // The first pair: any shift, but the marks and runs before it unpaired.
        double cost = kUnpaired * static_cast<double>(i + j) + own;
        std::pair<int, int> previous{-1, -1};
        for (std::size_t pi = i >= kMostSkipped + 1 ? i - kMostSkipped - 1 : 0; pi < i; ++pi) {
          for (std::size_t pj = j >= kMostSkipped + 1 ? j - kMostSkipped - 1 : 0; pj < j; ++pj) {
            if (best[pi][pj] >= kNone) continue;
            const double drift = std::abs(shift(i, j) - shift(pi, pj)) / unitColumns;
            const double c = best[pi][pj] +
                             kUnpaired * static_cast<double>((i - pi - 1) + (j - pj - 1)) + own +
                             std::max(0.0, drift - 0.5);
            if (c < cost) {
              cost = c;
              previous = {static_cast<int>(pi), static_cast<int>(pj)};
            }
          }
        }
        best[i][j] = cost;
        from[i][j] = previous;
      }
    }
    // The cheapest last pair, the marks and runs after it unpaired.
    double cheapest = kNone;
    std::pair<int, int> last{-1, -1};
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < m; ++j) {
        if (best[i][j] >= kNone) continue;
        const double c = best[i][j] + kUnpaired * static_cast<double>((n - 1 - i) + (m - 1 - j));
        if (c < cheapest) {
          cheapest = c;
          last = {static_cast<int>(i), static_cast<int>(j)};
        }
      }
    for (std::pair<int, int> at = last; at.first >= 0;) {
      const ColumnSpan& mark = marks[static_cast<std::size_t>(at.first)];
      const ColumnSpan& run = runs[static_cast<std::size_t>(at.second)];
      if (lengthMiss(static_cast<std::size_t>(at.first), static_cast<std::size_t>(at.second)) <= 1)
        anchors_.push_back({mark.to, run.to});
      anchors_.push_back({mark.from, run.from});
      at = from[static_cast<std::size_t>(at.first)][static_cast<std::size_t>(at.second)];
    }
    std::reverse(anchors_.begin(), anchors_.end());
  }

  double map(double column) const {
    if (anchors_.empty()) return column;
    if (column <= anchors_.front().grid)
      return column + anchors_.front().strip - anchors_.front().grid;
    for (std::size_t i = 1; i < anchors_.size(); ++i) {
      const Anchor& a = anchors_[i - 1];
      const Anchor& b = anchors_[i];
      if (column > b.grid) continue;
      if (b.grid - a.grid < 1e-9) return b.strip;
      return a.strip + (column - a.grid) * (b.strip - a.strip) / (b.grid - a.grid);
    }
    return column + anchors_.back().strip - anchors_.back().grid;
  }

 private:
  static std::vector<ColumnSpan> toneRuns(const std::vector<float>& tone) {
    std::vector<ColumnSpan> runs;
    for (std::size_t c = 0; c < tone.size();) {
      if (tone[c] < 0.5F) {
        ++c;
        continue;
      }
      std::size_t end = c;
      while (end < tone.size() && tone[end] >= 0.5F) ++end;
      runs.push_back({static_cast<double>(c), static_cast<double>(end)});
      c = end;
    }
    return runs;
  }

  struct Anchor {
    double grid, strip;
  };
  std::vector<Anchor> anchors_;
};

// The loudest level in each strip column near the signal's pitch.
std::vector<float> toneLevels(const std::vector<float>& strip, int centreRow, int halfRows) {
  std::vector<float> tone(layout::kStripColumns, 0.0F);
  for (int r = std::max(0, centreRow - halfRows);
       r <= std::min(layout::kStripRows - 1, centreRow + halfRows); ++r)
    for (int c = 0; c < layout::kStripColumns; ++c)
      tone[static_cast<std::size_t>(c)] =
          std::max(tone[static_cast<std::size_t>(c)],
                   strip[static_cast<std::size_t>(r * layout::kStripColumns + c)]);
  return tone;
}

KeyingRow keyingRow(std::string label, BarShade shade, const std::vector<ColumnSpan>& grid,
                    const ColumnWarp& warp) {
  KeyingRow row{std::move(label), shade, {}, {}};
  for (const ColumnSpan& mark : grid) {
    const ColumnSpan drawn{warp.map(mark.from), warp.map(mark.to)};
    if (drawn.to > 0 && drawn.from < layout::kStripColumns) row.marks.push_back(drawn);
  }
  return row;
}

void placeLetters(KeyingRow& row, const std::string& positive, const HeardSignal& signal,
                  const PictureWindow& window, const ColumnWarp& warp, const MorseTable& table) {
  if (signal.idents.empty()) return;
  const double unit = unitSeconds(signal);
  const double cycle = cycleOf(signal);
  const double perSecond = layout::kStripColumns / (window.to - window.from);
  const std::vector<LetterPlace> places = letterPlaces(signal.idents.front(), positive, table);
  const auto firstRepeat =
      static_cast<long>(std::floor((window.from - signal.keyingStartSeconds) / cycle)) - 1;
  for (long k = firstRepeat; signal.keyingStartSeconds + (k - 1) * cycle < window.to; ++k) {
    for (const LetterPlace& place : places) {
      const double column = warp.map(
          (signal.keyingStartSeconds + static_cast<double>(k) * cycle + place.unit * unit -
           window.from) *
          perSecond);
      if (column >= 0 && column < layout::kStripColumns)
        row.letters.push_back({column, std::string(1, place.letter)});
    }
  }
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

}  // namespace

PictureWindow pictureWindow(const HeardSignal& signal, double audioSeconds) {
  const double cycle = cycleOf(signal);
  // Long cycles are shown two at a time, and never more than two minutes.
  const double shown = std::min(cycle * (cycle > 20 ? 2 : 3), std::max(120.0, cycle));
  const double margin = std::min(0.5, cycle / 10);
  // From the repetition before the one read, when it was heard then.
  const bool heardBefore = signal.keyingStartSeconds - cycle >= signal.firstSeconds - margin;
  double from = signal.keyingStartSeconds - (heardBefore ? cycle : 0) - margin;
  if (from + shown > audioSeconds) from = audioSeconds - shown;
  from = std::max(0.0, from);
  return {from, from + shown};
}

Picture signalPicture(const HeardSignal& signal, std::span<const float> samples,
                      double sampleRate, const PictureWindow& window,
                      const PictureCaption& caption, const MorseTable& table) {
  Picture picture;
  const bool positive = signal.polarity == Polarity::kPositive;
  picture.title.push_back(printed("%s   %s-%s (heard %s-%s)", caption.source.c_str(),
                                  minutes(window.from).c_str(), minutes(window.to).c_str(),
                                  minutes(signal.firstSeconds).c_str(),
                                  minutes(signal.lastSeconds).c_str()));
  std::string figures = printed("%.0f Hz   %.1f WPM (tempo %d)   %s   confidence %.2f   SNR %.1f dB"
                                "   cycle %.1f s",
                                signal.pitchHz, signal.wpm, signal.tempo,
                                positive ? "positive" : "negative", signal.confidence,
                                signal.snrDb, signal.cycleSeconds);
  if (signal.carrierHz) figures += printed("   carrier %.0f Hz", *signal.carrierHz);
  picture.title.push_back(figures);
  picture.title.push_back(caption.listRow.empty() ? "list: -" : "list: " + caption.listRow);

  const double halfSpan = std::max(100.0, signal.driftHz / 2 + 60);
  const double topHz = signal.pitchHz + halfSpan;
  const double bottomHz = std::max(0.0, signal.pitchHz - halfSpan);
  picture.topLabel = printed("%.0f Hz", topHz);
  picture.bottomLabel = printed("%.0f Hz", bottomHz);
  picture.strip = stripLevels(samples, sampleRate, window, topHz, bottomHz, unitSeconds(signal));
  const double perSecond = layout::kStripColumns / (window.to - window.from);
  const double step = window.to - window.from > 40 ? 5 : 1;
  for (double s = std::ceil(window.from / step) * step; s < window.to; s += step) {
    picture.secondTicks.push_back((s - window.from) * perSecond);
    picture.secondLabels.push_back(minutes(s));
  }

  const std::string positiveKeying = positive ? signal.keying : inverted(signal.keying);
  const std::vector<ColumnSpan> heard = gridMarks(signal.keying, signal, window, !positive);
  const int centreRow = static_cast<int>((topHz - signal.pitchHz) / (topHz - bottomHz) *
                                         layout::kStripRows);
  const int halfRows = static_cast<int>(std::max(15.0, signal.driftHz / 2) /
                                        (topHz - bottomHz) * layout::kStripRows);
  const ColumnWarp warp(heard, toneLevels(picture.strip, centreRow, halfRows),
                        unitSeconds(signal) * perSecond);
  picture.rows.push_back(keyingRow(positive ? "heard +" : "heard -",
                                   positive ? BarShade::kPositive : BarShade::kNegative, heard,
                                   warp));
  if (!positive)
    picture.rows.push_back(keyingRow("positive", BarShade::kPositive,
                                     gridMarks(positiveKeying, signal, window, false), warp));
  placeLetters(picture.rows.back(), positiveKeying, signal, window, warp, table);
  picture.footer = "heard " + (signal.heard.empty() ? std::string("?") : signal.heard) +
                   "    idents " + (signal.idents.empty() ? "-" : joined(signal.idents));
  return picture;
}

std::string pictureName(const HeardSignal& signal, std::optional<double> khz) {
  const long start = std::lround(std::max(signal.firstSeconds, 0.0));
  std::string ident;
  const std::string& from = signal.idents.empty() ? signal.heard : signal.idents.front();
  for (char c : from)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) ident += c;
  if (ident.empty()) ident = "unread";
  const std::string where = khz ? printed("%gkHz", std::round(*khz * 10) / 10)
                                : printed("%.0fHz", signal.pitchHz);
  return printed("%02ld-%02ld-%02ld_%s_%s.png", start / 3600, start / 60 % 60, start % 60,
                 where.c_str(), ident.c_str());
}

}  // namespace varnolt
