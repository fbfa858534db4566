// Hearing every beacon in an I/Q recording of a stretch of the band: the
// carriers found in its spectrum, one channel each, and one audio listener
// per channel, reading it as for a receiver tuned to that carrier.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "band/channel_reading.h"
#include "morse/morse_table.h"

namespace varnolt::band {

struct BandSignal {
  double offsetHz = 0;  // the carrier's, from the recording's centre, measured over the recording
  double cnrDb = 0;     // carrier to noise, in 2.5 kHz
  ChannelReading reading;  // its times in seconds from the recording's start
};

class BandListener {
 public:
  // `threads`: how many share the channels' listening (the caller's among them).
  BandListener(double sampleRate, const MorseTable& table, unsigned threads);
  ~BandListener();
  BandListener(const BandListener&) = delete;
  BandListener& operator=(const BandListener&) = delete;

  void feed(std::span<const std::complex<float>> iq);  // any block size, full scale +-1
  double secondsFed() const;
  std::size_t channels() const;
  // Channels in which a keyed signal has been read so far.
  std::size_t beaconsSoFar() const;
  // After the last block: every beacon heard, by frequency.
  std::vector<BandSignal> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnolt::band
