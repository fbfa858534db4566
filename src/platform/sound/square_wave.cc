#include "platform/sound/square_wave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <numbers>

#include "platform/sound/sample_rounding.h"

namespace varnolt {
namespace {

constexpr double kAmplitude = 10000.0;
// Each tone starts in the middle of its high half, away from an edge.
constexpr double kStartPhase = 0.25;
// Odd harmonics up to here are summed one by one when there are few of them.
constexpr int kHarmonicLimitHz = 22000;
constexpr int kMaxHarmonics = 12;

const std::array<float, kEdgeFrames>& edgeShape() {
  static const std::array<float, kEdgeFrames> shape = [] {
    std::array<float, kEdgeFrames> s{};
    for (int i = 0; i < kEdgeFrames; ++i) {
      s[i] = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * (i + 0.5) / kEdgeFrames));
    }
    return s;
  }();
  return shape;
}

// PolyBLEP correction for a step of height 2 at phase 0 (t in [0, 1)).
double blep(double t, double dt) {
  if (t < dt) {
    const double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

double edgeGain(uint64_t offset, uint64_t frames) {
  const auto& edge = edgeShape();
  if (offset < kEdgeFrames) return edge[offset];
  if (frames - 1 - offset < kEdgeFrames) return edge[frames - 1 - offset];
  return 1.0;
}

// Whether frame `offset` of a tone falls in the high half of its period,
// reckoned exactly in whole frames and hertz (kStartPhase is a quarter).
bool inHighHalf(int frequencyHz, uint64_t offset) {
  const uint64_t phase =
      (offset % kSampleRate * static_cast<uint64_t>(frequencyHz) + kSampleRate / 4) % kSampleRate;
  return phase < kSampleRate / 2;
}

// A sample that rounds to 0 is made ±1 by the half of the period it is in:
// that is the wave's own sign, except exactly on a zero crossing, where the
// sign of what is left of the sum is rounding noise that hangs on where the
// render began.
int16_t toSample(const Segment& segment, uint64_t offset, double wave) {
  const double gain = edgeGain(offset, segment.frames);
  const auto sample = static_cast<int16_t>(roundHalfAway(kAmplitude * gain * wave));
  if (sample != 0) return sample;
  return inHighHalf(segment.frequencyHz, offset) ? 1 : -1;
}

// High tones have only a few odd harmonics below the Nyquist frequency: sum
// them exactly (each one a rotating phasor), so nothing folds back.
void renderHarmonics(const Segment& segment, uint64_t offset, double dt, int count,
                     std::span<int16_t> out) {
  std::array<double, kMaxHarmonics> re{}, im{}, stepRe{}, stepIm{}, weight{};
  const double startPhase = kStartPhase + std::fmod(static_cast<double>(offset) * dt, 1.0);
  for (int h = 0; h < count; ++h) {
    const int k = 2 * h + 1;
    const double angle = 2.0 * std::numbers::pi * k;
    re[h] = std::cos(angle * startPhase);
    im[h] = std::sin(angle * startPhase);
    stepRe[h] = std::cos(angle * dt);
    stepIm[h] = std::sin(angle * dt);
    weight[h] = 4.0 / (std::numbers::pi * k);
  }
  for (size_t i = 0; i < out.size(); ++i, ++offset) {
    double wave = 0.0;
    for (int h = 0; h < count; ++h) {
      wave += weight[h] * im[h];
      const double r = re[h] * stepRe[h] - im[h] * stepIm[h];
      im[h] = re[h] * stepIm[h] + im[h] * stepRe[h];
      re[h] = r;
    }
    out[i] = toSample(segment, offset, wave);
  }
}

// Lower tones: a square wave with PolyBLEP-smoothed edges; what still folds
// back comes from very high harmonics and is faint.
void renderPolyBlep(const Segment& segment, uint64_t offset, double dt, std::span<int16_t> out) {
  double phase = kStartPhase + std::fmod(static_cast<double>(offset) * dt, 1.0);
  if (phase >= 1.0) phase -= 1.0;
  for (size_t i = 0; i < out.size(); ++i, ++offset) {
    double falling = phase + 0.5;
    if (falling >= 1.0) falling -= 1.0;
    const double wave = (phase < 0.5 ? 1.0 : -1.0) + blep(phase, dt) - blep(falling, dt);
    out[i] = toSample(segment, offset, wave);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
  }
}

// Frame by frame, as the tone's own frames from `offset` on.
void renderDirect(const Segment& segment, uint64_t offset, std::span<int16_t> out) {
  if (out.empty()) return;
  const double dt = static_cast<double>(segment.frequencyHz) / kSampleRate;
  int harmonics = 0;
  while ((2 * harmonics + 1) * segment.frequencyHz < kHarmonicLimitHz) ++harmonics;
  if (harmonics <= kMaxHarmonics) {
    renderHarmonics(segment, offset, dt, std::max(harmonics, 1), out);
  } else {
    renderPolyBlep(segment, offset, dt, out);
  }
}

// The period of a tone of `frequencyHz`, made once for it; none when it is
// longer than the table may hold.
std::span<const int16_t> periodOf(int frequencyHz, ToneTable& table) {
  const auto frames = static_cast<size_t>(kSampleRate / std::gcd(kSampleRate, frequencyHz));
  if (frames > table.maxFrames) return {};
  if (table.frequencyHz != frequencyHz) {
    // The first whole period past the fade-in of a tone that never ends.
    const Segment steady{0, std::numeric_limits<uint64_t>::max(), frequencyHz};
    const uint64_t periods = (kEdgeFrames + frames - 1) / frames;
    table.period.resize(frames);
    renderDirect(steady, periods * frames, table.period);
    table.frequencyHz = frequencyHz;
  }
  return table.period;
}

void copyPeriods(std::span<const int16_t> period, uint64_t offset, std::span<int16_t> out) {
  size_t at = static_cast<size_t>(offset % period.size());
  for (size_t done = 0; done < out.size();) {
    const size_t n = std::min(period.size() - at, out.size() - done);
    std::copy_n(period.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin() + done);
    done += n;
    at = 0;
  }
}

// The edges frame by frame, the steady part between them from the table.
void renderTone(const Segment& segment, uint64_t offset, std::span<int16_t> out,
                ToneTable& table) {
  const std::span<const int16_t> period = periodOf(segment.frequencyHz, table);
  if (period.empty()) {
    renderDirect(segment, offset, out);
    return;
  }
  const uint64_t end = offset + out.size();
  const uint64_t steadyEnd = segment.frames - std::min<uint64_t>(segment.frames, kEdgeFrames);
  const uint64_t from = std::clamp<uint64_t>(kEdgeFrames, offset, end);
  const uint64_t to = std::clamp<uint64_t>(steadyEnd, from, end);
  renderDirect(segment, offset, out.first(from - offset));
  copyPeriods(period, from, out.subspan(from - offset, to - from));
  renderDirect(segment, to, out.subspan(to - offset));
}

}  // namespace

void renderTimeline(const Timeline& timeline, uint64_t fromFrame, std::span<int16_t> out,
                    ToneTable& table) {
  std::fill(out.begin(), out.end(), int16_t{0});
  const uint64_t toFrame = fromFrame + out.size();
  for (const Segment& segment : timeline.segments) {
    if (segment.end() <= fromFrame || segment.frequencyHz == 0) continue;
    if (segment.start >= toFrame) break;
    const uint64_t begin = std::max(segment.start, fromFrame);
    const uint64_t end = std::min(segment.end(), toFrame);
    renderTone(segment, begin - segment.start, out.subspan(begin - fromFrame, end - begin), table);
  }
}

void renderTimeline(const Timeline& timeline, uint64_t fromFrame, std::span<int16_t> out) {
  ToneTable table;
  renderTimeline(timeline, fromFrame, out, table);
}

}  // namespace varnolt
