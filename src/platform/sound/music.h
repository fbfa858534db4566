// The music language of play requests: the player's lasting state (octave,
// tempo, default length, articulation), the parser that turns one request into
// notes and rests, and the arithmetic of pitches and lengths.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace varnolt {

enum class Articulation { kNormal, kLegato, kStaccato };

struct ToneState {
  int octave = 4;   // 0..6
  int length = 4;   // default length: 1/length of a whole note, 1..64
  int tempo = 120;  // quarter notes per minute, 32..255
  Articulation articulation = Articulation::kNormal;
};

// One step is 2.5 ms: 120 frames at 48 kHz.
inline constexpr int kStepFrames = 120;

// A note sounds `toneSteps` then is silent for `tailSteps`; a rest has
// frequencyHz 0, its silence in `toneSteps` and no tail.
struct Sound {
  int frequencyHz = 0;
  int toneSteps = 0;
  int tailSteps = 0;

  bool isRest() const { return frequencyHz == 0; }
  bool operator==(const Sound&) const = default;
};

// Steps of a note or rest of 1/n at `tempo`, with `dots` dots (each adds half).
int lengthSteps(int tempo, int n, int dots = 0);
// Frequency of the note `semitone` above C (may be -1 or 12 for C- and B#) in
// `octave`, equal tempered with A = 110 * 2^octave Hz, rounded to whole hertz.
int noteFrequency(int octave, int semitone);
// Splits a note of `steps` into its sounded part and its silent end.
Sound makeNote(int frequencyHz, int steps, Articulation articulation);

// Parses a whole request. On success returns its sounds (possibly none) and
// updates `state`; a request holding anything outside the language or its
// ranges returns nothing and leaves `state` as it was.
std::optional<std::vector<Sound>> parseMusic(std::string_view music, ToneState& state);

}  // namespace varnolt
