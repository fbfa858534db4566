#include "listen/listener.h"

#include <algorithm>
#include <cmath>

#include "listen/baseband.h"
#include "listen/resampler.h"
#include "listen/tone_reader.h"
#include "listen/tone_search.h"

namespace varnolt::listen {
namespace {

// Recordings are read in stretches of this length, each on its own, so that
// memory stays bounded however long the recording; what they hear alike is merged.
constexpr double kStretchSeconds = 120;
constexpr double kShortestStretchSeconds = 3;
constexpr double kLiveEverySeconds = 10;  // live: read the stretch so far this often
constexpr double kSamePitchHz = 30;
constexpr float kLoudest = 1000;  // full scale is 1
constexpr double kNarrowBelowWpm = 10, kNarrowestHz = 10;
constexpr double kSidebandHz = 100;  // a tone this close reading alike is the same beacon's keying

bool sameBeacon(const HeardSignal& a, const HeardSignal& b, double apartHz) {
  return a.polarity == b.polarity && a.heard == b.heard &&
         std::abs(a.pitchHz - b.pitchHz) < apartHz;
}

// A distorted or square-wave tone brings its keying along at every odd (or
// any) multiple of its pitch: the same reading there is the same beacon.
bool harmonicOf(const HeardSignal& a, const HeardSignal& b) {
  if (a.polarity != b.polarity || a.heard != b.heard || a.pitchHz <= 0 || b.pitchHz <= 0)
    return false;
  const double ratio = std::max(a.pitchHz, b.pitchHz) / std::min(a.pitchHz, b.pitchHz);
  const double multiple = std::round(ratio);
  return multiple >= 2 && std::abs(ratio - multiple) < 0.02 * multiple;
}

// Adds `next` to `into`, as later repetitions of the same signal.
void mergeInto(HeardSignal& into, const HeardSignal& next) {
  const double total = into.repeats + next.repeats;
  const auto mean = [&](double a, double b) {
    return (a * into.repeats + b * next.repeats) / total;
  };
  into.pitchHz = mean(into.pitchHz, next.pitchHz);
  into.wpm = mean(into.wpm, next.wpm);
  into.snrDb = mean(into.snrDb, next.snrDb);
  into.confidence = std::max(into.confidence, next.confidence);
  if (next.cycleSeconds > 0 && into.cycleSeconds == 0) into.cycleSeconds = next.cycleSeconds;
  into.firstSeconds = std::min(into.firstSeconds, next.firstSeconds);
  into.lastSeconds = std::max(into.lastSeconds, next.lastSeconds);
  into.repeats += next.repeats;
}

struct StretchResult {
  std::vector<HeardSignal> signals;
  bool anyTone = false;
  double pitchHz = 0;
  std::string recentKeying;
};

StretchResult readStretch(std::span<const float> samples, double startSeconds,
                          const MorseTable& table) {
  StretchResult result;
  const ToneSearch search = findTones(samples, kWorkingRate);
  result.anyTone = !search.tones.empty();
  for (const Tone& tone : search.tones) {
    ToneReading reading = readTone(baseband(samples, kWorkingRate, tone.pitchHz), tone.pitchHz,
                                   search.noiseDensity, table);
    // A slow beacon is read again through a band matched to its speed, which
    // lets less noise in; the clearer reading is kept.
    if (reading.signal && reading.signal->wpm < kNarrowBelowWpm) {
      const double band =
          std::max(kNarrowestHz, kWideBandHz * reading.signal->wpm / kNarrowBelowWpm);
      ToneReading narrow = readTone(baseband(samples, kWorkingRate, tone.pitchHz, band),
                                    tone.pitchHz, search.noiseDensity, table);
      if (narrow.signal && narrow.signal->confidence >= reading.signal->confidence)
        reading.signal = std::move(narrow.signal);
    }
    if (result.recentKeying.empty()) {
      result.recentKeying = std::move(reading.recentKeying);
      result.pitchHz = tone.pitchHz;
    }
    if (!reading.signal) continue;
    HeardSignal& signal = *reading.signal;
    signal.firstSeconds += startSeconds;
    signal.lastSeconds += startSeconds;
    const auto twin = std::ranges::find_if(result.signals, [&](const HeardSignal& s) {
      return sameBeacon(s, signal, kSidebandHz) || harmonicOf(s, signal);
    });
    if (twin == result.signals.end())
      result.signals.push_back(std::move(signal));
    else if (signal.snrDb > twin->snrDb)
      *twin = std::move(signal);
  }
  return result;
}

void strongestFirst(std::vector<HeardSignal>& signals) {
  std::ranges::stable_sort(
      signals, [](const HeardSignal& a, const HeardSignal& b) { return a.snrDb > b.snrDb; });
}

}  // namespace

struct Listener::State {
  MorseTable table;
  Resampler resampler;
  std::vector<float> stretch;  // at the working rate
  double stretchStart = 0;     // seconds
  double sinceLive = 0;        // seconds fed since the last live reading
  long long inputSamples = 0;
  double inputRate;
  double levelPower = 0;
  bool anyTone = false;
  std::vector<HeardSignal> heard;     // merged over the stretches read
  std::vector<HeardSignal> reported;  // live: what takeNew has given
  double pitchHz = 0;
  std::string recentKeying;

  State(double rate, const MorseTable& t) : table(t), resampler(rate), inputRate(rate) {}

  void take(StretchResult result) {
    anyTone = anyTone || result.anyTone;
    if (!result.recentKeying.empty()) {
      pitchHz = result.pitchHz;
      recentKeying = std::move(result.recentKeying);
    }
    for (HeardSignal& signal : result.signals) {
      const auto same = std::ranges::find_if(
          heard, [&](const HeardSignal& s) { return sameBeacon(s, signal, kSamePitchHz); });
      if (same == heard.end())
        heard.push_back(std::move(signal));
      else
        mergeInto(*same, signal);
    }
  }

  void readFull() {
    const auto size = static_cast<std::size_t>(kStretchSeconds * kWorkingRate);
    while (stretch.size() >= size) {
      take(readStretch(std::span(stretch).first(size), stretchStart, table));
      stretch.erase(stretch.begin(), stretch.begin() + static_cast<std::ptrdiff_t>(size));
      stretchStart += kStretchSeconds;
    }
  }
};

Listener::Listener(double sampleRate, const MorseTable& table)
    : state_(std::make_unique<State>(sampleRate, table)) {}

Listener::~Listener() = default;

void Listener::feed(std::span<const float> mono) {
  State& s = *state_;
  if (mono.empty()) return;
  // A damaged float recording may hold NaN, infinity or absurd values: NaN and
  // infinity become silence and the rest is held to kLoudest, so that no
  // power, sort or sum downstream overflows.
  const auto sane = [](float x) { return std::isfinite(x) && std::abs(x) <= kLoudest; };
  std::vector<float> clean;
  if (!std::ranges::all_of(mono, sane)) {
    clean.assign(mono.begin(), mono.end());
    for (float& x : clean) x = std::isfinite(x) ? std::clamp(x, -kLoudest, kLoudest) : 0.0f;
    mono = clean;
  }
  double sum = 0;
  for (float x : mono) sum += static_cast<double>(x) * x;
  // The level follows about the last half second.
  const double blockSeconds = static_cast<double>(mono.size()) / s.inputRate;
  const double keep = std::exp(-blockSeconds / 0.5);
  s.levelPower = keep * s.levelPower + (1 - keep) * sum / static_cast<double>(mono.size());
  s.inputSamples += static_cast<long long>(mono.size());
  s.sinceLive += blockSeconds;
  s.resampler.process(mono, s.stretch);
  s.readFull();
}

std::vector<HeardSignal> Listener::takeNew() {
  State& s = *state_;
  std::vector<HeardSignal> candidates = s.heard;
  // The stretch so far, read again every few seconds: a repetition is given
  // as soon as it was heard, not when its stretch is full.
  if (s.sinceLive >= kLiveEverySeconds) {
    s.sinceLive = 0;
    StretchResult result = readStretch(s.stretch, s.stretchStart, s.table);
    if (!result.recentKeying.empty()) {
      s.pitchHz = result.pitchHz;
      s.recentKeying = result.recentKeying;
    }
    for (HeardSignal& signal : result.signals) candidates.push_back(std::move(signal));
  }
  std::vector<HeardSignal> fresh;
  for (const HeardSignal& signal : candidates) {
    const bool known = std::ranges::any_of(
        s.reported, [&](const HeardSignal& r) { return sameBeacon(r, signal, kSamePitchHz); });
    if (!known) {
      fresh.push_back(signal);
      s.reported.push_back(signal);
    }
  }
  return fresh;
}

LiveStatus Listener::status() const {
  LiveStatus status;
  if (state_->levelPower > 0)
    status.levelDb = std::max(-120.0, 10 * std::log10(state_->levelPower));
  status.pitchHz = state_->pitchHz;
  status.recentKeying = state_->recentKeying;
  return status;
}

ListenReport Listener::finish() {
  State& s = *state_;
  s.resampler.flush(s.stretch);
  s.readFull();
  if (static_cast<double>(s.stretch.size()) >= kShortestStretchSeconds * kWorkingRate)
    s.take(readStretch(s.stretch, s.stretchStart, s.table));
  s.stretch.clear();
  ListenReport report;
  report.seconds = static_cast<double>(s.inputSamples) / s.inputRate;
  report.signals = s.heard;
  strongestFirst(report.signals);
  report.nothing = s.anyTone ? NothingHeard::kToneWithoutKeying : NothingHeard::kNoTone;
  return report;
}

}  // namespace varnolt::listen
