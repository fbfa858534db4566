#include "band/channel_bank.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnolt::band {
namespace {

// The channel's transform: 512 bins at the audio rate, 15.6 Hz apart at 8 kHz;
// each block gives a quarter of them as new samples (32 ms at 8 kHz).
constexpr std::size_t kAudioSize = 512;
constexpr double kAudioRate = 8000;
// The audio passband, with raised-cosine edges this wide: the filter's
// impulse response stays well within the quarter block overlap-save leaves
// either side.
constexpr double kPassLowHz = kCarrierPitchHz - kChannelReachHz;
constexpr double kPassHighHz = kCarrierPitchHz + kChannelReachHz;
constexpr double kEdgeHz = 100;
// A notch takes out the bins within this of its frequency, and half of those next to them.
constexpr double kNotchHz = 25;

struct FftwFree {
  void operator()(void* p) const { fftwf_free(p); }
};

double edge(double fromStartHz) {
  const double x = std::clamp(fromStartHz / kEdgeHz + 0.5, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

}  // namespace

struct ChannelBank::State {
  struct Channel {
    std::ptrdiff_t firstBin;  // the recording's bin at the channel's 0 Hz, from the centre
    std::size_t firstBlock;
    std::vector<float> mask;
    std::vector<float> audio;
  };
  std::size_t size;  // of the recording's transform; a block takes in half of it
  double binHz;
  std::vector<float> mask;  // the audio passband, bin by bin, scaled
  std::unique_ptr<std::complex<float>, FftwFree> input;
  std::unique_ptr<std::complex<float>, FftwFree> spectrum;
  std::unique_ptr<std::complex<float>, FftwFree> bins;
  std::unique_ptr<float, FftwFree> samples;
  fftwf_plan forward = nullptr, inverse = nullptr;
  std::vector<std::complex<float>> pending;   // the newest half block, filling
  std::vector<std::complex<float>> previous;  // the half block before it
  std::vector<Channel> channels;
  std::size_t blocks = 0;

  explicit State(double rate) {
    size = std::max<std::size_t>(
        2, 2 * static_cast<std::size_t>(std::lround(rate * kAudioSize / kAudioRate / 2)));
    binHz = rate / static_cast<double>(size);
    mask.resize(kAudioSize / 2 + 1);
    // Each tone's amplitude kept: the forward transform's gain is the size,
    // a real signal's positive bins carry half of it.
    const double scale = 0.5 / static_cast<double>(size);
    for (std::size_t m = 0; m < mask.size(); ++m) {
      const double hz = static_cast<double>(m) * binHz;
      mask[m] = static_cast<float>(scale * edge(hz - kPassLowHz) * edge(kPassHighHz - hz));
    }
    const auto allocate = [](std::size_t count) {
      return static_cast<std::complex<float>*>(fftwf_malloc(sizeof(fftwf_complex) * count));
    };
    input.reset(allocate(size));
    spectrum.reset(allocate(size));
    bins.reset(allocate(kAudioSize / 2 + 1));
    samples.reset(static_cast<float*>(fftwf_malloc(sizeof(float) * kAudioSize)));
    forward = fftwf_plan_dft_1d(
        static_cast<int>(size), reinterpret_cast<fftwf_complex*>(input.get()),
        reinterpret_cast<fftwf_complex*>(spectrum.get()), FFTW_FORWARD, FFTW_ESTIMATE);
    inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(kAudioSize),
                                    reinterpret_cast<fftwf_complex*>(bins.get()), samples.get(),
                                    FFTW_ESTIMATE);
    previous.assign(size / 2, {});
    pending.reserve(size / 2);
  }
  ~State() {
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  double audioRate() const { return binHz * kAudioSize; }

  void block() {
    std::copy(previous.begin(), previous.end(), input.get());
    std::copy(pending.begin(), pending.end(), input.get() + size / 2);
    fftwf_execute(forward);
    const auto whole = static_cast<std::ptrdiff_t>(size);
    for (Channel& channel : channels) {
      for (std::size_t m = 0; m < mask.size(); ++m) {
        const std::ptrdiff_t bin = channel.firstBin + static_cast<std::ptrdiff_t>(m);
        const bool inside = bin >= -whole / 2 && bin < whole / 2;
        const float gain = channel.mask[m];
        bins.get()[m] = inside && gain > 0
                            ? spectrum.get()[static_cast<std::size_t>((bin + whole) % whole)] * gain
                            : std::complex<float>{};
      }
      fftwf_execute(inverse);
      // A shift by an odd number of bins turns the phase over from one half
      // block to the next.
      const float sign =
          (channel.firstBin * static_cast<std::ptrdiff_t>(blocks)) % 2 != 0 ? -1.0F : 1.0F;
      // The zero-phase filter's output is whole in the middle half of the block.
      const float* out = samples.get() + kAudioSize / 4;
      for (std::size_t p = 0; p < kAudioSize / 2; ++p) channel.audio.push_back(sign * out[p]);
    }
    ++blocks;
    previous.swap(pending);
    pending.clear();
  }
};

ChannelBank::ChannelBank(double sampleRate) : state_(std::make_unique<State>(sampleRate)) {}
ChannelBank::~ChannelBank() = default;

double ChannelBank::audioRate() const { return state_->audioRate(); }

bool ChannelBank::fits(double offsetHz) const {
  const double half = state_->binHz * static_cast<double>(state_->size) / 2;
  return offsetHz - kCarrierPitchHz + kPassLowHz > -half &&
         offsetHz - kCarrierPitchHz + kPassHighHz < half;
}

std::size_t ChannelBank::open(double offsetHz) {
  State& s = *state_;
  const auto first =
      static_cast<std::ptrdiff_t>(std::lround((offsetHz - kCarrierPitchHz) / s.binHz));
  s.channels.push_back({first, s.blocks, s.mask, {}});
  return s.channels.size() - 1;
}

void ChannelBank::notch(std::size_t channel, std::span<const double> offsetsHz) {
  State& s = *state_;
  State::Channel& c = s.channels[channel];
  for (double offset : offsetsHz) {
    const double pitch = pitchOf(channel, offset);
    for (std::size_t m = 0; m < c.mask.size(); ++m) {
      const double apart = std::abs(static_cast<double>(m) * s.binHz - pitch);
      if (apart <= kNotchHz)
        c.mask[m] = 0;
      else if (apart <= kNotchHz + s.binHz)
        c.mask[m] = std::min(c.mask[m], s.mask[m] / 2);
    }
  }
}

std::size_t ChannelBank::channels() const { return state_->channels.size(); }

double ChannelBank::startSeconds(std::size_t channel) const {
  // Block b's middle half starts a quarter block after its first sample, the
  // half block before the one it takes in.
  const State& s = *state_;
  const double half = static_cast<double>(s.size / 2);
  const double first = static_cast<double>(s.channels[channel].firstBlock) * half - half / 2;
  return first / (s.binHz * static_cast<double>(s.size));
}

double ChannelBank::pitchOf(std::size_t channel, double offsetHz) const {
  return offsetHz - static_cast<double>(state_->channels[channel].firstBin) * state_->binHz;
}

void ChannelBank::feed(std::span<const std::complex<float>> iq) {
  State& s = *state_;
  const std::size_t half = s.size / 2;
  while (!iq.empty()) {
    const std::size_t take = std::min(iq.size(), half - s.pending.size());
    s.pending.insert(s.pending.end(), iq.begin(), iq.begin() + static_cast<std::ptrdiff_t>(take));
    iq = iq.subspan(take);
    if (s.pending.size() == half) s.block();
  }
}

std::span<const float> ChannelBank::audio(std::size_t channel) const {
  return state_->channels[channel].audio;
}

void ChannelBank::clearAudio() {
  for (State::Channel& channel : state_->channels) channel.audio.clear();
}

}  // namespace varnolt::band
