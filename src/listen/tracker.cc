#include "listen/tracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "listen/baseband.h"
#include "listen/select_near.h"
#include "listen/spectrum.h"

namespace varnolt::listen {
namespace {

constexpr double kLowestHz = 200, kHighestHz = 3000;
constexpr double kSlowSeconds = 1.5;  // the spectrum's average that tones are found in
constexpr int kUpdateFrames = 20;     // 0.1 s: births, deaths and drift are looked at this often
constexpr long long kFloorEarlyFrames = 400;  // 2 s
constexpr long long kFloorEveryLooks = 3;
constexpr std::size_t kNearBins = 4;     // the noise beside a bin: from this many bins away
constexpr std::size_t kFarBins = 14;     // to this many
constexpr double kBirthOverFloor = 1.8;  // the average this far over the noise beside it
constexpr double kPeakOverSkirt = 1.5;
constexpr double kBirthSeconds = 1;  // for this long
constexpr double kAliveOverFloor = 1.25;
// Noise alone averages 1 over the noise beside it: over half a second (ten
// spectra apart) it comes near 3 about once in a day.
constexpr std::size_t kHeardFrames = 100;
constexpr double kHeardOverNoise = 3;
// A step of at most this each look: 30 Hz a second, far faster than a
// receiver or a beacon drifts.
constexpr double kMostDriftBins = 0.15;
constexpr double kGoneSeconds = 20;      // below that for this long: the track is gone
constexpr double kApartBins = 3;         // a new track this far from every other
constexpr double kCrashOverAverage = 4;  // a frame whose median bin jumps this far: static
constexpr double kToneOverCrash = 10;
constexpr int kLongestCrashFrames = 20;      // 100 ms: static crashes last 5-60 ms
constexpr double kNoiseFrames = 10;          // the noise beside a track, averaged over 50 ms
constexpr std::size_t kHistoryFrames = 500;  // 2.5 s: how late a track is found, at most
constexpr double kMedianToMean = 1.0 / std::numbers::ln2;  // of an exponential distribution

std::size_t lowestBin() {
  return static_cast<std::size_t>(std::ceil(kLowestHz / Spectrum::binHz()));
}
std::size_t highestBin() {
  return static_cast<std::size_t>(std::floor(kHighestHz / Spectrum::binHz()));
}

double medianOf(std::vector<float>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

std::size_t PitchTrace::endOf(std::size_t run) const {
  return run + 1 < runs_.size() ? runs_[run + 1].from : size_;
}

void PitchTrace::push(double hz) {
  const auto value = static_cast<float>(hz);
  if (runs_.empty() || runs_.back().hz != value) runs_.push_back({size_, value});
  ++size_;
}

double PitchTrace::mean() const {
  double sum = 0;
  for (std::size_t r = 0; r < runs_.size(); ++r)
    sum += static_cast<double>(endOf(r) - runs_[r].from) * runs_[r].hz;
  return size_ > 0 ? sum / static_cast<double>(size_) : 0;
}

PitchTrace PitchTrace::slice(std::size_t from, std::size_t to) const {
  PitchTrace out;
  to = std::min(to, size_);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const std::size_t a = std::max(from, runs_[r].from), b = std::min(to, endOf(r));
    if (a < b) out.runs_.push_back({a - from, runs_[r].hz});
  }
  out.size_ = from < to ? to - from : 0;
  return out;
}

void PitchTrace::append(const PitchTrace& later) {
  for (const Run& run : later.runs_)
    if (runs_.empty() || runs_.back().hz != run.hz) runs_.push_back({size_ + run.from, run.hz});
  size_ += later.size_;
}

Tracker::Tracker(std::size_t chunkFrames, OnFrames onFrames)
    : chunkFrames_(chunkFrames),
      onFrames_(std::move(onFrames)),
      slow_(Spectrum::kBins, 0),
      floor_(Spectrum::kBins, 0),
      candidateFrames_(Spectrum::kBins, 0),
      ignored_(Spectrum::kBins, false),
      history_(kHistoryFrames, std::vector<float>(highestBin() - lowestBin() + 1, 0.0f)) {}

// Power over the noise beside the bin, as the receiver's gain has it now:
// the noise's shape from the average, its level from the whole band's.
float Tracker::valueAt(std::span<const float> power, std::size_t b) const {
  return valueOf(power[b], b);
}

float Tracker::valueOf(double power, std::size_t b) const {
  const double value = power / std::max(floor_[b] * gain_, 1e-30);
  // In static, what stands far above the crash is tone (its own keying
  // clicks among them); the rest is measured against the crash.
  const double crash = frameGain_ / gain_;
  const double measured = crash > 1 && value < kToneOverCrash * crash ? value / crash : value;
  return static_cast<float>(std::min(measured, 1e9));
}

double Tracker::frame(std::span<const float> power) {
  // Only the bins tracks are born in.
  std::copy(power.begin() + static_cast<std::ptrdiff_t>(lowestBin()),
            power.begin() + static_cast<std::ptrdiff_t>(highestBin()) + 1,
            history_[historyAt_].begin());
  historyAt_ = (historyAt_ + 1) % kHistoryFrames;
  ++frames_;
  // The receiver's gain, from how the whole band stands against its average;
  // static makes every bin jump at once. Such a frame is left out of the
  // averages, and measured by its own level: a crash in a space stays at the
  // noise instead of sounding as a dot (and a strong tone's keying clicks,
  // which reach across the band too, stay far above it).
  // (The band's median now over its median on average: a tone's own
  // spread, to either side of it, moves neither.) A crash is short: a
  // level that stays is the receiver's gain or the band's noise changing.
  // Every other bin is enough for the band's median, and costs half.
  neighbours_.clear();
  for (std::size_t b = lowestBin(); b <= highestBin(); b += 2) neighbours_.push_back(power[b]);
  // Near last frame's: frames overlap nine tenths.
  const double now = bandMedian_ =
      neighbours_.empty() ? 0 : selectNear(neighbours_, neighbours_.size() / 2, bandMedian_);
  // The average's median moves slowly: it is taken again at every look.
  if (frames_ <= kUpdateFrames || frames_ % kUpdateFrames == 1) {
    neighbours_.clear();
    for (std::size_t b = lowestBin(); b <= highestBin(); b += 2)
      neighbours_.push_back(static_cast<float>(slow_[b]));
    usual_ = medianOf(neighbours_);
  }
  const double gain = usual_ > 0 ? now / usual_ * kMedianToMean : 1;
  crashFrames_ = frames_ > kUpdateFrames && gain > kCrashOverAverage ? crashFrames_ + 1 : 0;
  const bool crash = crashFrames_ > 0 && crashFrames_ <= kLongestCrashFrames;
  frameGain_ = crash ? gain : 0;
  if (!crash) {
    const double keepGain = std::exp(-1 / kNoiseFrames);
    gain_ = frames_ <= 1 ? 1 : keepGain * gain_ + (1 - keepGain) * gain;
    const double keep = frames_ < 50 ? 1.0 - 1.0 / static_cast<double>(frames_)
                                     : std::exp(-1 / (kSlowSeconds * kEnvelopeRate));
    for (std::size_t b = 0; b < Spectrum::kBins; ++b)
      slow_[b] = keep * slow_[b] + (1 - keep) * power[b];
  }
  bool toneOverCrash = false;
  for (Track& track : tracks_) {
    const auto b = static_cast<std::size_t>(std::lround(track.bin));
    const float value = valueAt(power, b);
    // A tone far above the crash: its own keying's clicks, no static.
    if (crash && power[b] / std::max(floor_[b] * gain_, 1e-30) >= kToneOverCrash * gain / gain_)
      toneOverCrash = true;
    track.frames.envelope.push_back(value);
    const double hz = track.bin * Spectrum::binHz();
    track.frames.pitch.push(hz);
    track.frames.lowestHz = std::min(track.frames.lowestHz, hz);
    track.frames.highestHz = std::max(track.frames.highestHz, hz);
    if (track.frames.envelope.size() >= chunkFrames_) handOn(track, false);
  }
  const double lifted = crash && !toneOverCrash ? gain / gain_ : 0;
  if (frames_ % kUpdateFrames != 0) return lifted;
  // The noise beside each bin moves as slowly as the average it is taken
  // from: after the first seconds it is taken again every few looks.
  if (frames_ <= kFloorEarlyFrames || frames_ % (kFloorEveryLooks * kUpdateFrames) == 0)
    updateFloor();
  for (Track& track : tracks_) {
    follow(track);
    // Heard: the last half second well over the noise. (The average tracks
    // are followed in lags a strong tone's end by seconds.)
    TrackFrames& frames = track.frames;
    const std::size_t recent = std::min(frames.envelope.size(), kHeardFrames);
    if (recent < kUpdateFrames) continue;
    double sum = 0;
    for (std::size_t i = frames.envelope.size() - recent; i < frames.envelope.size(); ++i)
      sum += frames.envelope[i];
    if (sum < kHeardOverNoise * static_cast<double>(recent)) continue;
    if (frames.heardTo == 0) frames.heardFrom = frames.envelope.size() - recent;
    frames.heardTo = frames.envelope.size();
  }
  // Two tracks that came together follow one tone: the weaker one goes.
  for (Track& a : tracks_)
    for (Track& b : tracks_)
      if (&a != &b && !a.frames.ended && !b.frames.ended &&
          std::abs(a.bin - b.bin) < kApartBins - 1 && a.strength < b.strength)
        handOn(a, true);
  for (Track& track : tracks_)
    if (static_cast<double>(track.quietFrames) >= kGoneSeconds * kEnvelopeRate) handOn(track, true);
  std::erase_if(tracks_, [](const Track& t) { return t.frames.ended; });
  birth();
  return lifted;
}

void Tracker::updateFloor() {
  // The bins kNearBins to kFarBins away on either side, kept sorted as the
  // window slides a bin at a time: two values leave it and two come in.
  std::vector<float>& window = neighbours_;
  window.clear();
  const auto take = [&](std::ptrdiff_t at, bool in) {
    if (at < 0 || at >= static_cast<std::ptrdiff_t>(Spectrum::kBins)) return;
    const auto value = static_cast<float>(slow_[static_cast<std::size_t>(at)]);
    const auto place = std::lower_bound(window.begin(), window.end(), value);
    if (in)
      window.insert(place, value);
    else
      window.erase(place);
  };
  const auto first = static_cast<std::ptrdiff_t>(lowestBin());
  const auto nearBins = static_cast<std::ptrdiff_t>(kNearBins);
  const auto farBins = static_cast<std::ptrdiff_t>(kFarBins);
  for (std::ptrdiff_t d = nearBins; d <= farBins; ++d) {
    take(first - d, true);
    take(first + d, true);
  }
  for (auto b = static_cast<std::ptrdiff_t>(lowestBin());
       b <= static_cast<std::ptrdiff_t>(highestBin()); ++b) {
    if (b > first) {
      take(b - 1 - farBins, false);
      take(b - nearBins, true);
      take(b - 1 + nearBins, false);
      take(b + farBins, true);
    }
    floor_[static_cast<std::size_t>(b)] = window.empty() ? 0 : window[window.size() / 2];
  }
}

void Tracker::follow(Track& track) {
  // To the strongest of the bins beside it, then between bins by the parabola through three.
  auto b = static_cast<std::size_t>(std::lround(track.bin));
  const std::size_t lo = std::max(lowestBin() + 1, b - 1), hi = std::min(highestBin() - 1, b + 1);
  std::size_t best = std::clamp(b, lo, hi);
  for (std::size_t c = lo; c <= hi; ++c)
    if (slow_[c] > slow_[best]) best = c;
  const double l = slow_[best - 1], m = slow_[best], r = slow_[best + 1];
  const double denominator = l - 2 * m + r;
  const double offset = denominator < 0 ? std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5) : 0;
  track.strength = m / std::max(floor_[best], 1e-30);
  track.quietFrames = track.strength < kAliveOverFloor ? track.quietFrames + kUpdateFrames : 0;
  // Drift is slow, and only a tone that is there can drift: a track whose
  // tone has gone holds its pitch instead of wandering after the noise (or
  // onto the next beacon beside it) until it is called gone.
  if (track.quietFrames > 0) return;
  track.bin +=
      std::clamp(static_cast<double>(best) + offset - track.bin, -kMostDriftBins, kMostDriftBins);
}

void Tracker::birth() {
  for (std::size_t b = lowestBin() + 1; b < highestBin(); ++b) {
    // A tone is narrow: well above the bins a few away on both sides.
    const bool narrow = b >= kNearBins + 1 && b + kNearBins < Spectrum::kBins &&
                        slow_[b] > kPeakOverSkirt * slow_[b - kNearBins] &&
                        slow_[b] > kPeakOverSkirt * slow_[b + kNearBins];
    const bool peak = !ignored_[b] && slow_[b] >= slow_[b - 1] && slow_[b] >= slow_[b + 1] &&
                      narrow && slow_[b] > kBirthOverFloor * floor_[b] && floor_[b] > 0;
    candidateFrames_[b] = peak ? candidateFrames_[b] + kUpdateFrames : 0;
  }
  for (std::size_t b = lowestBin() + 1; b < highestBin(); ++b) {
    // A peak may move a bin while it builds up: the frames of its neighbours count.
    const int held =
        std::max({candidateFrames_[b], candidateFrames_[b - 1], candidateFrames_[b + 1]});
    if (candidateFrames_[b] == 0 || held < kBirthSeconds * kEnvelopeRate) continue;
    const bool apart = std::ranges::none_of(tracks_, [&](const Track& t) {
      return std::abs(t.bin - static_cast<double>(b)) < kApartBins;
    });
    if (!apart) continue;
    Track track;
    track.bin = static_cast<double>(b);
    track.frames.id = nextId_++;
    // The keying began about when the peak did: the frames before are gone,
    // so the track starts now, as close as the average let it be found.
    const auto back = static_cast<std::size_t>(std::min<long long>(frames_, kHistoryFrames));
    track.frames.startFrame = static_cast<double>(frames_) - static_cast<double>(back);
    reserve(track.frames);
    for (std::size_t k = back; k > 0; --k) {
      const std::vector<float>& then = history_[(historyAt_ + kHistoryFrames - k) % kHistoryFrames];
      // At today's gain: near enough.
      track.frames.envelope.push_back(valueOf(then[b - lowestBin()], b));
      track.frames.pitch.push(static_cast<double>(b) * Spectrum::binHz());
    }
    track.frames.lowestHz = track.frames.highestHz = static_cast<double>(b) * Spectrum::binHz();
    track.strength = slow_[b] / floor_[b];
    tracks_.push_back(std::move(track));
    anyTrack_ = true;
    candidateFrames_[b] = 0;
  }
}

// A piece's whole length at once: grown a frame at a time, the envelope
// would end up to a third again as large as it need be, per live track.
void Tracker::reserve(TrackFrames& frames) const { frames.envelope.reserve(chunkFrames_); }

void Tracker::handOn(Track& track, bool ended) {
  TrackFrames out = std::move(track.frames);
  out.ended = ended;
  track.frames = TrackFrames{};
  track.frames.id = out.id;
  track.frames.startFrame = out.startFrame + static_cast<double>(out.envelope.size());
  if (ended)
    track.frames.ended = true;
  else
    reserve(track.frames);
  if (!out.envelope.empty() || ended) onFrames_(std::move(out));
}

std::vector<const TrackFrames*> Tracker::partial() const {
  std::vector<const TrackFrames*> out;
  for (const Track& track : tracks_) out.push_back(&track.frames);
  return out;
}

void Tracker::ignore(double fromHz, double toHz) {
  const double from = std::max(0.0, std::ceil(fromHz / Spectrum::binHz()));
  const double to = std::min(static_cast<double>(Spectrum::kBins - 1), toHz / Spectrum::binHz());
  for (auto b = static_cast<std::size_t>(from); static_cast<double>(b) <= to; ++b)
    ignored_[b] = true;
}

void Tracker::finish() {
  for (Track& track : tracks_) handOn(track, true);
  tracks_.clear();
}

double Tracker::strongestPitchHz() const {
  const Track* best = nullptr;
  for (const Track& t : tracks_)
    if (best == nullptr || t.strength > best->strength) best = &t;
  return best ? best->bin * Spectrum::binHz() : 0;
}

}  // namespace varnolt::listen
