#include "listen/listener.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "listen/baseband.h"
#include "listen/calibration.h"
#include "listen/recent_samples.h"
#include "listen/resampler.h"
#include "listen/spectrum.h"
#include "listen/tone_reader.h"
#include "listen/tone_search.h"
#include "listen/tracker.h"

namespace varnolt::listen {
namespace {

// Each track is read in pieces of this length; pieces that read alike are
// one signal, and one that reads otherwise, sure of it, starts another.
constexpr double kPieceSeconds = 60;
constexpr double kShortestPieceSeconds = 3;
constexpr double kHeardBeforeSeconds = 3, kHeardAfterSeconds = 2;
// A piece's tone heard this long beside the signal read from it is read again on its own.
constexpr double kBesidesSeconds = 10;
constexpr double kTouchSeconds = 1;
// The end of a piece beside its signals that did not read surely is read
// again at the start of the track's next piece, up to this much of it: a
// beacon that came on late in a piece holds too few repetitions there.
constexpr double kMostCarriedSeconds = 30;
// Two repetitions of a short stretch fold into a sure reading of noise
// now and then: such a stretch must give three.
constexpr int kBesidesRepeats = 3;
// A half of an unsure piece read on its own holds at least this much of the tone.
constexpr auto kHalfFrames = static_cast<std::size_t>(20 * kEnvelopeRate);
constexpr double kLiveEverySeconds = 10;  // live: the pieces so far read this often
constexpr float kLoudest = 1000;          // full scale is 1
constexpr double kSure = 0.5;
constexpr double kDcPole = 0.995;    // a corner near 6 Hz at the working rate
constexpr double kSidebandHz = 100;  // a tone this close reading alike is the same beacon's keying
constexpr double kA2aOffsetsHz[] = {400, 1020};
constexpr double kA2aToleranceHz = 30;
constexpr double kClicksReachHz = 400, kHarmonicClicksHz = 150, kClicksBelowDb = 20;
constexpr int kHighestHarmonic = 7;
// A keyed square wave's odd harmonics reach far up a low tone's passband:
// above kHighestHarmonic, a multiple is a harmonic when it reads the same.
constexpr int kHighestInStepHarmonic = 16;
constexpr double kProductsBelowDb = 35;
constexpr double kSameToneHz = 40;
constexpr double kShortestSeconds = 1;  // a spectrum bin's main lobe, each way
constexpr double kHarmonicShare = 0.02;
constexpr double kFaintestDb = -15;  // in 2.5 kHz: well below the faintest beacon read
constexpr double kNarrowBelowWpm = 10, kNarrowestHz = 10;
constexpr double kClearWithoutNarrowing = 0.9;  // a reading this clear gains nothing by it
constexpr double kUnsureOfSpeed = 0.3, kFasterThanBeacons = 15, kSlowBeaconWpm = 7;

bool sameReading(const HeardSignal& a, const HeardSignal& b) {
  return a.polarity == b.polarity && a.heard == b.heard;
}

// Heard together for more than a moment: one beacon after another at one
// pitch may touch.
bool overlapping(const HeardSignal& a, const HeardSignal& b) {
  return std::min(a.lastSeconds, b.lastSeconds) - std::max(a.firstSeconds, b.firstSeconds) >
         kTouchSeconds;
}

// Adds `next` to `into`, as later repetitions of the same signal.
void mergeInto(HeardSignal& into, const HeardSignal& next) {
  const double total = into.repeats + next.repeats;
  const auto mean = [&](double a, double b) {
    return total > 0 ? (a * into.repeats + b * next.repeats) / total : a;
  };
  into.pitchHz = mean(into.pitchHz, next.pitchHz);
  into.wpm = mean(into.wpm, next.wpm);
  into.snrDb = mean(into.snrDb, next.snrDb);
  if (next.confidence > into.confidence) {
    into.confidence = next.confidence;
    into.polaritySureness = next.polaritySureness;
    into.idents = next.idents;
    into.keying = next.keying;
    into.keyingStartSeconds = next.keyingStartSeconds;
  }
  if (next.cycleSeconds > 0 && into.cycleSeconds == 0) into.cycleSeconds = next.cycleSeconds;
  into.firstSeconds = std::min(into.firstSeconds, next.firstSeconds);
  into.lastSeconds = std::max(into.lastSeconds, next.lastSeconds);
  into.driftHz = std::max(into.driftHz, next.driftHz);
  into.repeats += next.repeats;
}

void strongestFirst(std::vector<HeardSignal>& signals) {
  std::ranges::stable_sort(
      signals, [](const HeardSignal& a, const HeardSignal& b) { return a.snrDb > b.snrDb; });
}

struct Steady {
  double pitchHz, firstSeconds, lastSeconds;
};

// The speed whose band a reading is read again through, 0 for none: its
// own when slow; a slow beacon's when it is unsure and far faster than
// beacons key, as a faint beacon's is when noise cuts its elements short.
double narrowingWpm(const HeardSignal& signal, const ListenerSettings& settings) {
  if (signal.confidence >= kClearWithoutNarrowing) return 0;
  if (signal.wpm < kNarrowBelowWpm) return signal.wpm;
  if (settings.slowBandForUnsureFast && signal.confidence < kUnsureOfSpeed &&
      signal.wpm >= kFasterThanBeacons)
    return kSlowBeaconWpm;
  return 0;
}

// A signal read from a piece, or from part of one, and how far its keying
// went on beyond its times.
struct ReadSignal {
  HeardSignal signal;
  double keyedFromSeconds = 0, keyedToSeconds = 0;
};

ReadSignal readSignalOf(ToneReading&& r) {
  return {std::move(*r.signal), r.keyedFromSeconds, r.keyedToSeconds};
}

// One piece of a track read: the samples it spans brought down at its pitch.
// The reading's times are in the recording.
ToneReading readPiece(const TrackFrames& piece, const RecentSamples& recent,
                      const MorseTable& table, const ListenerSettings& settings,
                      bool recentKeying) {
  // A piece in which the tone never stood out holds the noise after it went.
  if (piece.envelope.empty() || piece.heardTo == 0) return {};
  const auto hop = static_cast<long long>(Spectrum::kHop);
  // Only the stretch where the tone was heard, and a little either side: the
  // slow average it is heard in lags the tone by a second or two, and the
  // noise after it has gone would otherwise read as keying of its own.
  const auto before = static_cast<std::size_t>(kHeardBeforeSeconds * kEnvelopeRate);
  const auto after = static_cast<std::size_t>(kHeardAfterSeconds * kEnvelopeRate);
  const std::size_t begin = piece.heardFrom > before ? piece.heardFrom - before : 0;
  const std::size_t end = std::min(piece.envelope.size(), piece.heardTo + after);
  const auto first = static_cast<long long>(piece.startFrame + static_cast<double>(begin)) * hop;
  const long long from = recent.firstHeld(first);
  const std::vector<float> samples =
      recent.between(from, first + static_cast<long long>(end - begin) * hop +
                               static_cast<long long>(Spectrum::kWindow));
  if (samples.size() < 2 * kWorkingRate) return {};
  double pitch = piece.meanPitchHz();
  // The pitch measured again, finer, in the piece's own spectrum.
  const ToneSearch search = findTones(samples, kWorkingRate);
  for (const Tone& tone : search.tones)
    if (std::abs(tone.pitchHz - pitch) < Spectrum::binHz()) {
      pitch = tone.pitchHz;
      break;
    }
  ToneReading reading = readTone(baseband(samples, kWorkingRate, pitch), pitch, search.noiseDensity,
                                 table, recentKeying);
  // A slow beacon is read again through a band matched to its speed, which
  // lets less noise in; the clearer reading is kept.
  if (const double wpm = reading.signal ? narrowingWpm(*reading.signal, settings) : 0; wpm > 0) {
    // To the half hertz: the filters for a few bands are kept, not made anew.
    const double band =
        std::round(2 * std::max(kNarrowestHz, kWideBandHz * wpm / kNarrowBelowWpm)) / 2;
    ToneReading narrow =
        readTone(baseband(samples, kWorkingRate, pitch, band), pitch, search.noiseDensity, table);
    if (narrow.signal && narrow.signal->confidence >= reading.signal->confidence) {
      reading.signal = std::move(narrow.signal);
      reading.keyedFromSeconds = narrow.keyedFromSeconds;
      reading.keyedToSeconds = narrow.keyedToSeconds;
    }
  }
  if (!reading.signal) return reading;
  HeardSignal& signal = *reading.signal;
  // A long dash alone (a fade through all but the DAID) names no beacon.
  if (lettersOf(signal.heard) == 0) {
    reading.signal.reset();
    return reading;
  }
  signal.confidence = calibratedConfidence(signal.confidence, signal);
  const double start = static_cast<double>(from) / kWorkingRate;
  signal.firstSeconds += start;
  signal.lastSeconds += start;
  signal.keyingStartSeconds = signal.firstSeconds;
  reading.keyedFromSeconds += start;
  reading.keyedToSeconds += start;
  signal.driftHz = piece.highestHz - piece.lowestHz;
  return reading;
}

// A reading of part of a piece, beside what the whole read, kept only when
// sure and repeated.
bool sureBesides(const ToneReading& r) {
  return r.signal && r.signal->confidence >= kSure && r.signal->repeats >= kBesidesRepeats;
}

// Frames [from, to) of a piece, as a piece of their own.
TrackFrames stretchOf(const TrackFrames& piece, std::size_t from, std::size_t to) {
  TrackFrames stretch;
  stretch.id = piece.id;
  stretch.startFrame = piece.startFrame + static_cast<double>(from);
  stretch.envelope.assign(piece.envelope.begin() + static_cast<std::ptrdiff_t>(from),
                          piece.envelope.begin() + static_cast<std::ptrdiff_t>(to));
  stretch.pitch = piece.pitch.slice(from, to);
  stretch.lowestHz = piece.lowestHz;
  stretch.highestHz = piece.highestHz;
  stretch.heardFrom = std::clamp(piece.heardFrom, from, to) - from;
  stretch.heardTo = std::clamp(piece.heardTo, from, to) - from;
  return stretch;
}

// Where in a piece a signal read from it was heard, and the stretches on
// either side that still hold enough of the tone to read: another beacon at
// the same pitch, before or after it, or the same one keyed otherwise. Each
// such stretch also without the half cycle next to the signal, in case the
// signal's first or last repetition, which its blurred fold may leave out,
// spoils the other's reading.
struct Besides {
  TrackFrames whole;
  std::optional<TrackFrames> clear;
};

struct Parts {
  std::optional<TrackFrames> own;
  std::vector<Besides> besides;
};

Parts partsOf(const TrackFrames& piece, const HeardSignal& signal) {
  Parts parts;
  const auto frameAt = [&](double seconds) {
    const double frame = seconds * kEnvelopeRate - piece.startFrame;
    return static_cast<std::size_t>(
        std::clamp(frame, 0.0, static_cast<double>(piece.envelope.size())));
  };
  const auto least = static_cast<std::size_t>(kBesidesSeconds * kEnvelopeRate);
  const auto heard = [&](std::size_t from, std::size_t to) {
    return std::min(to, piece.heardTo) >= std::max(from, piece.heardFrom) + least;
  };
  const double cycle = std::max(signal.cycleSeconds, kShortestPieceSeconds);
  const std::size_t first = frameAt(signal.firstSeconds), last = frameAt(signal.lastSeconds);
  const std::size_t before = frameAt(signal.firstSeconds - cycle / 2);
  const std::size_t after = frameAt(signal.lastSeconds + cycle / 2);
  const std::size_t end = piece.envelope.size();
  if (heard(0, first)) {
    Besides b{stretchOf(piece, 0, first), std::nullopt};
    if (before < first && heard(0, before)) b.clear = stretchOf(piece, 0, before);
    parts.besides.push_back(std::move(b));
  }
  if (heard(last, end)) {
    Besides b{stretchOf(piece, last, end), std::nullopt};
    if (after > last && heard(after, end)) b.clear = stretchOf(piece, after, end);
    parts.besides.push_back(std::move(b));
  }
  // A cycle more each way: the repetition the blurred fold left out at
  // either end may still be this beacon's.
  if (!parts.besides.empty())
    parts.own =
        stretchOf(piece, frameAt(signal.firstSeconds - cycle), frameAt(signal.lastSeconds + cycle));
  return parts;
}

// A piece read in halves, each kept where it is sure. Halves that read one
// ident, with or without its long dash, are one beacon whose fold was
// unsure: the surer half names it. So is a lone sure half that reads as
// the whole piece did: the whole's times are that beacon's, not the half's.
std::vector<ReadSignal> halvesOf(const TrackFrames& piece, const ReadSignal& whole,
                                 const RecentSamples& recent, const MorseTable& table,
                                 const ListenerSettings& settings) {
  const std::size_t middle = (piece.heardFrom + piece.heardTo) / 2;
  std::vector<ReadSignal> halves;
  for (const TrackFrames& half :
       {stretchOf(piece, 0, middle), stretchOf(piece, middle, piece.envelope.size())}) {
    ToneReading r = readPiece(half, recent, table, settings, false);
    if (sureBesides(r)) halves.push_back(readSignalOf(std::move(r)));
  }
  const auto bare = [](std::string heard) {
    std::erase(heard, '=');
    return heard;
  };
  if (halves.size() == 2 && halves[0].signal.polarity == halves[1].signal.polarity &&
      bare(halves[0].signal.heard) == bare(halves[1].signal.heard)) {
    ReadSignal surer =
        halves[0].signal.confidence >= halves[1].signal.confidence ? halves[0] : halves[1];
    surer.signal.firstSeconds = halves[0].signal.firstSeconds;
    surer.signal.lastSeconds = halves[1].signal.lastSeconds;
    surer.keyedFromSeconds = halves[0].keyedFromSeconds;
    surer.keyedToSeconds = halves[1].keyedToSeconds;
    return {surer};
  }
  if (halves.size() == 1 && halves[0].signal.polarity == whole.signal.polarity &&
      bare(halves[0].signal.heard) == bare(whole.signal.heard)) {
    ReadSignal& half = halves[0];
    half.signal.firstSeconds = std::min(half.signal.firstSeconds, whole.signal.firstSeconds);
    half.signal.lastSeconds = std::max(half.signal.lastSeconds, whole.signal.lastSeconds);
    half.keyedFromSeconds = std::min(half.keyedFromSeconds, whole.keyedFromSeconds);
    half.keyedToSeconds = std::max(half.keyedToSeconds, whole.keyedToSeconds);
  }
  return halves;
}

// The signals read from one piece, in time order, each stretched as far as
// its keying went on, never into another's time.
void stretchToKeyed(std::vector<ReadSignal>& signals) {
  for (std::size_t i = 0; i < signals.size(); ++i) {
    const double earliest = i > 0 ? signals[i - 1].signal.lastSeconds : signals[i].keyedFromSeconds;
    const double latest =
        i + 1 < signals.size() ? signals[i + 1].signal.firstSeconds : signals[i].keyedToSeconds;
    HeardSignal& signal = signals[i].signal;
    signal.firstSeconds =
        std::min(signal.firstSeconds, std::max(earliest, signals[i].keyedFromSeconds));
    signal.lastSeconds = std::max(signal.lastSeconds, std::min(latest, signals[i].keyedToSeconds));
  }
}

// A piece's end after the last signal read from it, when the tone was heard
// there long enough to read: at most its last kMostCarriedSeconds.
std::optional<TrackFrames> unreadEnd(const TrackFrames& piece, const HeardSignal& last) {
  const std::size_t end = piece.envelope.size();
  const double after = last.lastSeconds * kEnvelopeRate - piece.startFrame;
  const auto most = static_cast<std::size_t>(kMostCarriedSeconds * kEnvelopeRate);
  std::size_t from = static_cast<std::size_t>(std::clamp(after, 0.0, static_cast<double>(end)));
  from = std::max(from, end > most ? end - most : 0);
  const auto least = static_cast<std::size_t>(kBesidesSeconds * kEnvelopeRate);
  if (piece.heardTo < std::max(from, piece.heardFrom) + least) return std::nullopt;
  return stretchOf(piece, from, end);
}

// `before` and the piece that follows it on its track, as one piece.
TrackFrames joined(TrackFrames&& before, TrackFrames&& piece) {
  TrackFrames out = std::move(before);
  const std::size_t offset = out.envelope.size();
  out.envelope.insert(out.envelope.end(), piece.envelope.begin(), piece.envelope.end());
  out.pitch.append(piece.pitch);
  out.lowestHz = std::min(out.lowestHz, piece.lowestHz);
  out.highestHz = std::max(out.highestHz, piece.highestHz);
  out.ended = piece.ended;
  if (piece.heardTo > 0) {
    if (out.heardTo == 0) out.heardFrom = offset + piece.heardFrom;
    out.heardTo = offset + piece.heardTo;
  }
  return out;
}

}  // namespace

struct Listener::State {
  MorseTable table;
  ListenerSettings settings;
  Resampler resampler;
  Spectrum spectrum;
  Tracker tracker;
  // A piece is at most kPieceSeconds long, and the unread end of the one
  // before it, read with it, at most kMostCarriedSeconds.
  RecentSamples recent;
  long long frames = 0;
  double dcIn = 0, dcOut = 0;
  std::vector<float> working;  // at the working rate, not yet in the spectrum
  long long inputSamples = 0;
  double inputRate;
  double levelPower = 0;
  double sinceLive = 0;
  // Per track: the signal it is on now, and the ones it was on before.
  std::map<int, HeardSignal> current;
  // Per track: the end of its last piece, unread, to go before its next.
  std::map<int, TrackFrames> carried;
  std::vector<HeardSignal> done;
  std::vector<Steady> steady;
  // Live: what takeNew has given, and the partial readings seen.
  std::vector<HeardSignal> reported;
  std::map<int, HeardSignal> lastPartial;
  std::vector<HeardSignal> fresh;
  std::string recentKeying;

  State(double rate, const MorseTable& t, ListenerSettings with)
      : table(t),
        settings(with),
        resampler(rate),
        tracker(static_cast<std::size_t>(kPieceSeconds * kEnvelopeRate),
                [this](TrackFrames&& piece) { take(std::move(piece)); }),
        recent(static_cast<std::size_t>(
            (kPieceSeconds + (with.oneAfterAnother ? kMostCarriedSeconds : 0) + 5) * kWorkingRate)),
        inputRate(rate) {}

  void take(TrackFrames&& piece) {
    if (auto it = carried.find(piece.id); it != carried.end()) {
      piece = joined(std::move(it->second), std::move(piece));
      carried.erase(it);
    }
    const bool longEnough =
        static_cast<double>(piece.envelope.size()) >= kShortestPieceSeconds * kEnvelopeRate;
    if (longEnough) {
      ToneReading reading = readPiece(piece, recent, table, settings, settings.recentKeying);
      if (!reading.recentKeying.empty()) recentKeying = reading.recentKeying;
      if (reading.steady) {
        const double from = piece.startFrame / kEnvelopeRate;
        steady.push_back({piece.meanPitchHz(), from,
                          from + static_cast<double>(piece.envelope.size()) / kEnvelopeRate});
      }
      if (reading.signal) {
        // Where the piece holds more than the signal read, the signal's own
        // stretch is read again without the rest, which blurred its fold;
        // and the rest on its own, kept when sure of itself; all in time order.
        const Parts parts = partsOf(piece, *reading.signal);
        if (parts.own) {
          ToneReading own = readPiece(*parts.own, recent, table, settings, false);
          if (own.signal && own.signal->confidence > reading.signal->confidence)
            reading = std::move(own);
        }
        std::vector<ReadSignal> signals{readSignalOf(std::move(reading))};
        for (const Besides& stretch : parts.besides) {
          ToneReading other = readPiece(stretch.whole, recent, table, settings, false);
          if (settings.oneAfterAnother && !sureBesides(other) && stretch.clear)
            other = readPiece(*stretch.clear, recent, table, settings, false);
          if (sureBesides(other)) signals.push_back(readSignalOf(std::move(other)));
        }
        // An unsure reading of a long stretch may be two beacons at one
        // pitch, one after the other, folded over each other's cycle.
        if (settings.oneAfterAnother && signals.size() == 1 &&
            signals.front().signal.confidence < kSure &&
            piece.heardTo >= piece.heardFrom + 2 * kHalfFrames)
          if (std::vector<ReadSignal> halves =
                  halvesOf(piece, signals.front(), recent, table, settings);
              !halves.empty())
            signals = std::move(halves);
        std::ranges::sort(signals, {}, [](const ReadSignal& r) { return r.signal.firstSeconds; });
        stretchToKeyed(signals);
        if (settings.oneAfterAnother && !piece.ended)
          if (std::optional<TrackFrames> end = unreadEnd(piece, signals.back().signal))
            carried.emplace(piece.id, std::move(*end));
        const bool several = signals.size() > 1;
        for (ReadSignal& r : signals) add(piece.id, std::move(r.signal), several);
      }
    }
    if (piece.ended) {
      if (auto it = current.find(piece.id); it != current.end()) {
        done.push_back(std::move(it->second));
        current.erase(it);
      }
      lastPartial.erase(piece.id);
    }
  }

  // `oneOfSeveral`: a piece held this signal and another reading beside it,
  // each a beacon of its own, however sure.
  void add(int track, HeardSignal signal, bool oneOfSeveral) {
    auto it = current.find(track);
    if (it == current.end()) {
      current.emplace(track, std::move(signal));
      return;
    }
    HeardSignal& on = it->second;
    if (sameReading(on, signal)) {
      mergeInto(on, signal);
    } else if (oneOfSeveral || (signal.confidence >= kSure && on.confidence >= kSure)) {
      done.push_back(std::move(on));  // another beacon at this pitch, or the keying turned
      on = std::move(signal);
    } else if (signal.confidence > on.confidence) {
      signal.firstSeconds = std::min(signal.firstSeconds, on.firstSeconds);
      signal.repeats += on.repeats;
      on = std::move(signal);
    }
  }

  void feedWorking() {
    // No tone is at 0 Hz: DC, or a constant, is taken out first.
    for (float& x : working) {
      const double y = x - dcIn + kDcPole * dcOut;
      dcIn = x;
      dcOut = y;
      x = static_cast<float>(y);
    }
    recent.append(working);
    spectrum.feed(working, [this](std::span<const float> power) {
      // A static crash brought down to the noise in the samples the tracks
      // are read from, over the middle of its frame.
      if (const double lifted = tracker.frame(power); lifted > 1) {
        const long long middle = frames * static_cast<long long>(Spectrum::kHop) +
                                 static_cast<long long>(Spectrum::kWindow / 2);
        const auto half = static_cast<long long>(Spectrum::kHop / 2);
        recent.scale(middle - half, middle + half, static_cast<float>(1 / std::sqrt(lifted)));
      }
      ++frames;
    });
    working.clear();
  }

  std::vector<HeardSignal> all() const {
    std::vector<HeardSignal> signals = done;
    for (const auto& [track, signal] : current) signals.push_back(signal);
    return signals;
  }
};

Listener::Listener(double sampleRate, const MorseTable& table, ListenerSettings settings)
    : state_(std::make_unique<State>(sampleRate, table, settings)) {}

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
  s.resampler.process(mono, s.working);
  s.feedWorking();
}

std::vector<HeardSignal> Listener::takeNew() {
  State& s = *state_;
  // Live: the pieces so far read every few seconds; a reading is given once
  // two readings in a row agree on it, or a whole piece was read.
  std::vector<HeardSignal> candidates;
  for (const auto& [track, signal] : s.current) candidates.push_back(signal);
  for (const HeardSignal& signal : s.done) candidates.push_back(signal);
  if (s.sinceLive >= kLiveEverySeconds) {
    s.sinceLive = 0;
    for (const TrackFrames* piece : s.tracker.partial()) {
      if (static_cast<double>(piece->envelope.size()) < kShortestPieceSeconds * kEnvelopeRate)
        continue;
      ToneReading reading =
          readPiece(*piece, s.recent, s.table, s.settings, s.settings.recentKeying);
      if (!reading.recentKeying.empty()) s.recentKeying = reading.recentKeying;
      if (!reading.signal || reading.signal->repeats < 2) continue;
      const auto last = s.lastPartial.find(piece->id);
      if (last != s.lastPartial.end() && sameReading(last->second, *reading.signal))
        candidates.push_back(*reading.signal);
      s.lastPartial[piece->id] = *reading.signal;
    }
  }
  std::vector<HeardSignal> fresh;
  for (const HeardSignal& signal : candidates) {
    const bool known = std::ranges::any_of(s.reported, [&](const HeardSignal& r) {
      return sameReading(r, signal) && std::abs(r.pitchHz - signal.pitchHz) < kSidebandHz &&
             signal.firstSeconds <= r.lastSeconds + 2 * std::max(r.cycleSeconds, 10.0);
    });
    if (known) {
      for (HeardSignal& r : s.reported)
        if (sameReading(r, signal)) r.lastSeconds = std::max(r.lastSeconds, signal.lastSeconds);
      continue;
    }
    fresh.push_back(signal);
    s.reported.push_back(signal);
  }
  return fresh;
}

LiveStatus Listener::status() const {
  LiveStatus status;
  if (state_->levelPower > 0)
    status.levelDb = std::max(-120.0, 10 * std::log10(state_->levelPower));
  status.pitchHz = state_->tracker.strongestPitchHz();
  status.recentKeying = state_->recentKeying;
  return status;
}

void Listener::ignoreTones(double fromHz, double toHz) { state_->tracker.ignore(fromHz, toHz); }

int Listener::signalsSoFar() const {
  return static_cast<int>(state_->done.size() + state_->current.size());
}

ListenReport Listener::finish() {
  State& s = *state_;
  s.resampler.flush(s.working);
  s.feedWorking();
  s.tracker.finish();
  std::vector<HeardSignal> signals = s.all();
  strongestFirst(signals);
  // The same beacon heard twice over: its harmonics, or its keying on both
  // sidebands of an A2A carrier; the strongest kept.
  std::vector<HeardSignal> kept;
  for (HeardSignal& signal : signals) {
    // Noise that held together for a while: too faint, or too short for a cycle.
    if (signal.snrDb < kFaintestDb || signal.lastSeconds - signal.firstSeconds < kShortestSeconds)
      continue;
    const auto twin = std::ranges::find_if(kept, [&](const HeardSignal& k) {
      if (!overlapping(k, signal) || signal.snrDb > k.snrDb) return false;
      // Within a stronger tone's own band: that tone, heard through its skirt.
      if (std::abs(k.pitchHz - signal.pitchHz) < kSameToneHz) return true;
      // Far below a strong tone: its clicks and the receiver's mixing products.
      if (signal.snrDb < k.snrDb - kProductsBelowDb) return true;
      const int highest = s.settings.harmonics ? kHighestInStepHarmonic : 1;
      for (int multiple = 1; multiple <= highest; ++multiple) {
        const double at = multiple * k.pitchHz, off = std::abs(signal.pitchHz - at);
        // A harmonic keys in step with its fundamental.
        if (multiple >= 2 && off < kHarmonicShare * at &&
            (multiple <= kHighestHarmonic || sameReading(k, signal)))
          return true;
        if (multiple > kHighestHarmonic) continue;
        // A strong tone's keying clicks spread to either side of it (and of
        // its harmonics), far weaker.
        if (off < (multiple == 1 ? kClicksReachHz : kHarmonicClicksHz) &&
            signal.snrDb < k.snrDb - kClicksBelowDb)
          return true;
      }
      return sameReading(k, signal) && std::abs(k.pitchHz - signal.pitchHz) < kSidebandHz;
    });
    if (twin == kept.end()) kept.push_back(std::move(signal));
  }
  // An A2A beacon's carrier beside its keyed tone.
  for (HeardSignal& signal : kept) {
    for (const Steady& carrier : s.steady) {
      if (carrier.firstSeconds > signal.lastSeconds || signal.firstSeconds > carrier.lastSeconds)
        continue;
      const double offset = signal.pitchHz - carrier.pitchHz;
      const bool a2a = std::ranges::any_of(kA2aOffsetsHz, [&](double hz) {
        return std::abs(std::abs(offset) - hz) < kA2aToleranceHz;
      });
      if (!a2a) continue;
      signal.carrierHz = carrier.pitchHz;
      signal.offsetHz = offset;
      break;
    }
  }
  for (HeardSignal& signal : kept)
    signal.confidence = lessSureOfPolarity(signal.confidence, signal.polaritySureness);
  ListenReport report;
  report.seconds = static_cast<double>(s.inputSamples) / s.inputRate;
  report.signals = std::move(kept);
  std::ranges::stable_sort(
      report.signals, [](const HeardSignal& a, const HeardSignal& b) { return a.snrDb > b.snrDb; });
  report.nothing = s.tracker.anyTrack() ? NothingHeard::kToneWithoutKeying : NothingHeard::kNoTone;
  return report;
}

}  // namespace varnolt::listen
