#include "band/carrier_finder.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnolt::band {
namespace {

// Bins of about 1.5 Hz at any rate up to 192 kHz; above that a spectrum of
// 2^20 bins (2.3 Hz at 2.4 MHz), which is still narrower than a beacon's
// keying.
constexpr std::size_t kMaxSize = std::size_t{1} << 20;
constexpr double kLongestBinHz = 1.6;
// The recent spectrum: an average with this time constant.
constexpr double kRecentSeconds = 8;
// A carrier stands this far above the noise of its bin (12 dB is a carrier
// at about -17 dB in 2.5 kHz) and this far above the bins 20-40 Hz either
// side (a keyer's splatter is broad, a carrier is not).
constexpr double kAboveNoiseDb = 12;
constexpr double kAboveSkirtDb = 8;
constexpr double kSkirtNearHz = 20, kSkirtFarHz = 40;
// A peak is the highest bin within this either side (the window's main lobe
// is 6 Hz either side), and a carrier is one when no stronger carrier is
// within kApartHz: a keyed carrier's keying sidebands are not carriers, but a
// weak carrier 20 Hz from a strong beacon's tone sideband is.
constexpr double kPeakHz = 8;
constexpr double kApartHz = 30;
// The offsets a keyed tone sideband sits at, and how near a peak must be to
// one to be taken for one; a sideband is at least 3 dB below its carrier.
constexpr double kToneOffsetsHz[] = {400, 1020, 1050};
constexpr double kToneOffsetNearHz = 12;
constexpr double kSidebandBelowDb = 3;
// The noise floor: the median of blocks of bins, the middle of five.
constexpr std::size_t kFloorBlock = 128;
// Bins either side of a peak summed for the carrier's power (the window's main lobe).
constexpr int kLobeBins = 4;

double fromDb(double db) { return std::pow(10.0, db / 10); }

std::size_t spectrumSize(double rate) {
  std::size_t size = 1024;
  while (size < kMaxSize && rate / static_cast<double>(size) > kLongestBinHz) size *= 2;
  return size;
}

// The 4-term Blackman-Harris window: sidelobes 92 dB down, so a 25 dB
// carrier's leakage never reads as a carrier beside it.
std::vector<float> blackmanHarris(std::size_t size) {
  std::vector<float> window(size);
  const double n = static_cast<double>(size);
  for (std::size_t i = 0; i < size; ++i) {
    const double x = 2 * std::numbers::pi * static_cast<double>(i) / n;
    window[i] = static_cast<float>(0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) -
                                   0.01168 * std::cos(3 * x));
  }
  return window;
}

// The noise floor under each bin.
std::vector<float> noiseFloor(std::span<const float> power) {
  const std::size_t blocks = std::max<std::size_t>(1, power.size() / kFloorBlock);
  std::vector<float> medians(blocks);
  std::vector<float> scratch;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t first = b * kFloorBlock;
    const std::size_t last = b + 1 == blocks ? power.size() : first + kFloorBlock;
    scratch.assign(power.begin() + static_cast<std::ptrdiff_t>(first),
                   power.begin() + static_cast<std::ptrdiff_t>(last));
    std::nth_element(scratch.begin(),
                     scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2),
                     scratch.end());
    medians[b] = scratch[scratch.size() / 2];
  }
  std::vector<float> floor(power.size());
  for (std::size_t b = 0; b < blocks; ++b) {
    float five[5];
    std::size_t count = 0;
    for (std::size_t j = b >= 2 ? b - 2 : 0; j <= std::min(blocks - 1, b + 2); ++j)
      five[count++] = medians[j];
    std::nth_element(five, five + count / 2, five + count);
    const std::size_t first = b * kFloorBlock;
    const std::size_t last = b + 1 == blocks ? power.size() : first + kFloorBlock;
    std::fill(floor.begin() + static_cast<std::ptrdiff_t>(first),
              floor.begin() + static_cast<std::ptrdiff_t>(last), std::max(five[count / 2], 1e-30F));
  }
  return floor;
}

// The carrier whose peak is bin `i`: its interpolated frequency and its power
// over the noise.
Carrier carrierAt(std::span<const float> power, std::size_t i, float floor, double firstHz,
                  double binHz) {
  double delta = 0;
  if (i > 0 && i + 1 < power.size()) {
    const double a = std::log(std::max(power[i - 1], 1e-30F));
    const double b = std::log(std::max(power[i], 1e-30F));
    const double c = std::log(std::max(power[i + 1], 1e-30F));
    const double curve = a - 2 * b + c;
    if (curve < 0) delta = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
  }
  double lobe = 0;
  const auto at = static_cast<std::ptrdiff_t>(i);
  for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, at - kLobeBins);
       j <= std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(power.size()) - 1, at + kLobeBins);
       ++j)
    lobe += std::max(0.0F, power[static_cast<std::size_t>(j)] - floor);
  Carrier carrier;
  carrier.offsetHz = firstHz + (static_cast<double>(i) + delta) * binHz;
  carrier.cnrDb = 10 * std::log10(std::max(lobe, 1e-30) / floor * binHz / 2500);
  return carrier;
}

// The median power of the bins between `near` and `far` bins from `i`, both
// sides: another beacon's line among them leaves it be.
double skirtPower(std::span<const float> power, std::size_t i, std::size_t near, std::size_t far) {
  std::vector<float> ring;
  for (std::size_t d = near; d <= far; ++d) {
    if (i >= d) ring.push_back(power[i - d]);
    if (i + d < power.size()) ring.push_back(power[i + d]);
  }
  if (ring.empty()) return 0;
  std::nth_element(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2),
                   ring.end());
  return ring[ring.size() / 2];
}

bool atToneOffset(double apartHz) {
  return std::any_of(std::begin(kToneOffsetsHz), std::end(kToneOffsetsHz), [&](double offset) {
    return std::abs(std::abs(apartHz) - offset) <= kToneOffsetNearHz;
  });
}

}  // namespace

std::vector<Carrier> findCarriers(std::span<const float> power, double firstHz, double binHz) {
  const std::vector<float> floor = noiseFloor(power);
  const auto guard = static_cast<std::size_t>(std::ceil(kPeakHz / binHz));
  const auto near = static_cast<std::size_t>(std::round(kSkirtNearHz / binHz));
  const auto far = static_cast<std::size_t>(std::round(kSkirtFarHz / binHz));
  const double aboveNoise = fromDb(kAboveNoiseDb), aboveSkirt = fromDb(kAboveSkirtDb);
  struct Peak {
    std::size_t bin;
    float power;
  };
  std::vector<Peak> peaks;
  for (std::size_t i = 1; i + 1 < power.size(); ++i) {
    const float p = power[i];
    if (p < floor[i] * aboveNoise || p < power[i - 1] || p < power[i + 1]) continue;
    bool highest = true;
    for (std::size_t j = i >= guard ? i - guard : 0; j <= std::min(power.size() - 1, i + guard);
         ++j)
      if (power[j] > p || (power[j] == p && j < i)) highest = false;
    if (!highest || p < skirtPower(power, i, near, far) * aboveSkirt) continue;
    peaks.push_back({i, p});
  }
  std::sort(peaks.begin(), peaks.end(),
            [](const Peak& a, const Peak& b) { return a.power > b.power; });
  std::vector<Carrier> carriers;
  std::vector<float> kept;
  for (const Peak& peak : peaks) {
    const Carrier carrier = carrierAt(power, peak.bin, floor[peak.bin], firstHz, binHz);
    bool sideband = false, crowded = false;
    for (std::size_t k = 0; k < carriers.size(); ++k) {
      if (kept[k] >= peak.power * fromDb(kSidebandBelowDb) &&
          atToneOffset(carrier.offsetHz - carriers[k].offsetHz))
        sideband = true;
      if (std::abs(carrier.offsetHz - carriers[k].offsetHz) < kApartHz) crowded = true;
    }
    if (sideband || crowded) continue;
    carriers.push_back(carrier);
    kept.push_back(peak.power);
  }
  return carriers;
}

struct FftwPlan {
  fftwf_plan plan = nullptr;
  ~FftwPlan() {
    if (plan) fftwf_destroy_plan(plan);
  }
};
struct FftwFree {
  void operator()(fftwf_complex* p) const { fftwf_free(p); }
};

struct CarrierFinder::State {
  double rate;
  std::size_t size;
  double binHz;
  double recentWeight;  // of the newest spectrum in the recent average
  std::vector<float> window;
  std::unique_ptr<fftwf_complex, FftwFree> buffer;
  FftwPlan plan;
  std::size_t filled = 0;
  std::size_t spectra = 0;
  std::vector<float> recent;  // frequency order, the lowest bin first
  std::vector<double> total;

  explicit State(double sampleRate)
      : rate(sampleRate),
        size(spectrumSize(sampleRate)),
        binHz(sampleRate / static_cast<double>(size)),
        recentWeight(1 - std::exp(-(static_cast<double>(size) / sampleRate) / kRecentSeconds)),
        window(blackmanHarris(size)),
        buffer(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size))),
        recent(size, 0.0F),
        total(size, 0.0) {
    plan.plan = fftwf_plan_dft_1d(static_cast<int>(size), buffer.get(), buffer.get(), FFTW_FORWARD,
                                  FFTW_ESTIMATE);
  }

  double firstHz() const { return -static_cast<double>(size / 2) * binHz; }

  void spectrum() {
    fftwf_execute(plan.plan);
    ++spectra;
    // The first spectra weigh more, so that the average is one from the start.
    const double weight = std::max(recentWeight, 1.0 / static_cast<double>(spectra));
    const std::size_t half = size / 2;
    for (std::size_t k = 0; k < size; ++k) {
      const std::size_t i = (k + half) % size;
      const float re = buffer.get()[k][0], im = buffer.get()[k][1];
      const float p = re * re + im * im;
      recent[i] = static_cast<float>(recent[i] + weight * (p - recent[i]));
      total[i] += p;
    }
  }
};

CarrierFinder::CarrierFinder(double sampleRate) : state_(std::make_unique<State>(sampleRate)) {}
CarrierFinder::~CarrierFinder() = default;

void CarrierFinder::feed(std::span<const std::complex<float>> iq) {
  State& s = *state_;
  for (const std::complex<float>& sample : iq) {
    const float w = s.window[s.filled];
    s.buffer.get()[s.filled][0] = sample.real() * w;
    s.buffer.get()[s.filled][1] = sample.imag() * w;
    if (++s.filled == s.size) {
      s.spectrum();
      s.filled = 0;
    }
  }
}

std::vector<Carrier> CarrierFinder::recent() const {
  if (state_->spectra == 0) return {};
  return findCarriers(state_->recent, state_->firstHz(), state_->binHz);
}

std::optional<Carrier> CarrierFinder::measured(double offsetHz, double withinHz) const {
  const State& s = *state_;
  if (s.spectra == 0) return std::nullopt;
  const double fromFirst = (offsetHz - s.firstHz()) / s.binHz;
  const auto reach = static_cast<std::ptrdiff_t>(std::ceil(withinHz / s.binHz));
  const auto centre = static_cast<std::ptrdiff_t>(std::lround(fromFirst));
  // A stretch around the carrier, wide enough for its noise floor.
  const std::ptrdiff_t span = std::max<std::ptrdiff_t>(reach, 400);
  const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, centre - span);
  const std::ptrdiff_t last =
      std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(s.size) - 1, centre + span);
  if (first >= last) return std::nullopt;
  std::vector<float> local(static_cast<std::size_t>(last - first + 1));
  for (std::size_t j = 0; j < local.size(); ++j)
    local[j] = static_cast<float>(s.total[static_cast<std::size_t>(first) + j] /
                                  static_cast<double>(s.spectra));
  std::vector<float> sorted = local;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const float floor = std::max(sorted[sorted.size() / 2], 1e-30F);
  std::size_t best = 0;
  bool any = false;
  for (std::ptrdiff_t j = std::max(first, centre - reach); j <= std::min(last, centre + reach);
       ++j) {
    const auto at = static_cast<std::size_t>(j - first);
    if (!any || local[at] > local[best]) best = at, any = true;
  }
  if (!any) return std::nullopt;
  return carrierAt(local, best, floor, s.firstHz() + static_cast<double>(first) * s.binHz, s.binHz);
}

double CarrierFinder::binHz() const { return state_->binHz; }

double CarrierFinder::recentSeconds() const {
  const double spectra = static_cast<double>(state_->spectra);
  return std::min(spectra * static_cast<double>(state_->size) / state_->rate, kRecentSeconds);
}

}  // namespace varnolt::band
