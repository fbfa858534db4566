// Hearing beacons in a stream of audio: every keyed tone in the passband,
// its speed, polarity and repeat cycle, the repetitions read together, and
// the idents that key it. Pure signal processing: samples in, records out.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morse/morse_table.h"

namespace varnolt::listen {

enum class Polarity { kPositive, kNegative };

struct HeardSignal {
  double pitchHz = 0;
  double wpm = 0;
  int tempo = 0;  // the trainer's tempo (as its speed command sets it) whose keying sounds alike
  Polarity polarity = Polarity::kPositive;
  int repeats = 0;          // repetitions read together
  double snrDb = 0;         // estimate, in 2.5 kHz
  double cycleSeconds = 0;  // start of one repetition to the next
  // One repetition as "_" (tone) and blanks, one character per unit, drawn as
  // the keying display draws an ident.
  std::string keying;
  // Ident notation, e.g. "FA=" (negative heard with a long tone between
  // repeats), "KRT=" (positive with a DAID).
  std::string heard;
  std::vector<std::string> idents;  // the positive idents, best first
  double confidence = 0;            // 0..1
  // 0..1: how far the keying itself tells its polarity (the same runs may
  // read both ways); the reported confidence takes it in.
  double polaritySureness = 1;
  double firstSeconds = 0, lastSeconds = 0;  // where in the recording it was heard
  double driftHz = 0;  // how far the pitch moved while it was heard (highest minus lowest)
  // An A2A beacon heard with its carrier: the carrier's pitch, and the keyed
  // tone's offset from it (keyed minus carrier, negative below it).
  std::optional<double> carrierHz;
  std::optional<double> offsetHz;
  // Where in the recording one repetition of `keying` starts: its first
  // character's unit begins here (for drawing the keying against the audio).
  double keyingStartSeconds = 0;
};

enum class NothingHeard { kNoTone, kToneWithoutKeying };

struct ListenReport {
  double seconds = 0;
  std::vector<HeardSignal> signals;              // strongest first
  NothingHeard nothing = NothingHeard::kNoTone;  // what was found when `signals` is empty
};

struct LiveStatus {
  double levelDb = -120;
  double pitchHz = 0;
  std::string recentKeying;
};

struct ListenerSettings {
  // Whether the audio may hold a tone's harmonics, as a receiver's audio stage
  // makes them. A channel cut out of an I/Q recording holds none: there a tone
  // at a multiple of another's pitch is a beacon of its own.
  bool harmonics = true;
  // Whether status() shows the keying of the newest stretch read, for a
  // listener watching live or on the screen: it costs a reading of its own.
  bool recentKeying = false;
  // Whether two beacons often follow one another at one pitch, as on a band
  // scan: an unsure reading of a long piece is then read again in halves,
  // a stretch beside a signal that does not read surely again without the
  // signal's edge, and the unread end of a piece again with the next (whose
  // samples are held the longer for it). A channel cut out of I/Q around one
  // carrier seldom holds two, and its many faint sidebands would be read
  // twice over.
  bool oneAfterAnother = true;
  // Whether an unsure reading far faster than beacons key is read again
  // through a slow beacon's band, as a faint beacon's may need: noise cuts
  // its elements short. A band's channels, whose many faint sidebands and
  // skirts read so, would read a sixth of their pieces twice over.
  bool slowBandForUnsureFast = true;
};

// Streaming, in bounded memory; one per recording or live session.
class Listener {
 public:
  Listener(double sampleRate, const MorseTable& table, ListenerSettings settings = {});
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  void feed(std::span<const float> mono);  // any block size, mono, full scale +-1
  std::vector<HeardSignal>
  takeNew();  // live: signals whose repetition was read since the last call
  LiveStatus status() const;
  int signalsSoFar() const;  // signals read so far, for a progress line
  // Tones in [fromHz, toHz] of this audio are another listener's (a
  // neighbouring channel's, notched out of this one, whose keying still
  // shows at the notch's edges): they are not followed here.
  void ignoreTones(double fromHz, double toHz);
  ListenReport finish();  // after the last block

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnolt::listen
