// One narrow channel per beacon carrier, as a receiver tuned to it would
// hear it: an FFT filterbank (fast convolution, overlap-save) cuts the audio
// band around each carrier out of the recording's spectrum and turns it into
// real audio at about 8 kHz, with the carrier at a known pitch, as a CW or SSB
// receiver's beat note: an A2A beacon's steady carrier as a tone with its
// keyed sidebands beside it, an A1A beacon's keyed carrier as the keyed tone.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace varnolt::band {

// Where a carrier sits in its channel's audio: 1020 Hz sidebands fall at
// about 480 and 2520 Hz, within the listener's tone range either side.
constexpr double kCarrierPitchHz = 1500;
// How far either side of its carrier a channel reaches: past the 1050 Hz
// tones and their keying.
constexpr double kChannelReachHz = 1150;

class ChannelBank {
 public:
  explicit ChannelBank(double sampleRate);
  ~ChannelBank();
  ChannelBank(const ChannelBank&) = delete;
  ChannelBank& operator=(const ChannelBank&) = delete;

  double audioRate() const;
  // Whether a channel for a carrier at `offsetHz` from the centre lies within
  // the recording's band.
  bool fits(double offsetHz) const;
  // A new channel around the carrier at `offsetHz`; its index.
  std::size_t open(double offsetHz);
  std::size_t channels() const;
  // Takes the frequencies `offsetsHz` from the centre out of channel
  // `channel`'s audio from now on, each a notch some 60 Hz wide: the carriers
  // and tones of its neighbours, which its own listener would read again.
  void notch(std::size_t channel, std::span<const double> offsetsHz);
  // Where in the recording channel `channel`'s first audio sample is, in seconds.
  double startSeconds(std::size_t channel) const;
  // The pitch a frequency `offsetHz` from the centre has in channel `channel`'s audio.
  double pitchOf(std::size_t channel, double offsetHz) const;

  void feed(std::span<const std::complex<float>> iq);
  // Each channel's audio since the last clearAudio(), full scale +-1 for a
  // full-scale carrier.
  std::span<const float> audio(std::size_t channel) const;
  void clearAudio();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnolt::band
