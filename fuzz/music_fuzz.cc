// The music-string parser on arbitrary requests from any valid state: a
// rejected request changes nothing, an accepted one gives sane sounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/sound/music.h"

namespace {

using varnolt::Articulation;
using varnolt::ToneState;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool sameState(const ToneState& a, const ToneState& b) {
  return a.octave == b.octave && a.length == b.length && a.tempo == b.tempo &&
         a.articulation == b.articulation;
}

void checkState(const ToneState& s) {
  check(s.octave >= 0 && s.octave <= 6, "octave 0-6");
  check(s.length >= 1 && s.length <= 64, "length 1-64");
  check(s.tempo >= 32 && s.tempo <= 255, "tempo 32-255");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Four bytes choose the starting state and the rest is the request, so an input of exactly four
  // bytes tries the empty request.
  if (size < 4) return 0;
  ToneState state;
  // The remainders bring any byte into the ranges checkState holds, since the promise is only made
  // for a valid starting state. For the tempo, byte 223 gives 255 and byte 224 wraps round to 32.
  state.octave = data[0] % 7;
  state.length = 1 + data[1] % 64;
  state.tempo = 32 + data[2] % 224;
  state.articulation = static_cast<Articulation>(data[3] % 3);
  // parseMusic works on state itself, so the comparison after a rejection needs this copy.
  const ToneState before = state;
  const std::string_view music(reinterpret_cast<const char*>(data + 4), size - 4);

  const auto sounds = varnolt::parseMusic(music, state);
  if (!sounds) {
    check(sameState(state, before), "a rejected request leaves the state");
    return 0;
  }
  // An accepted request may have changed the state, and the next request would start from it, so
  // it has to be within the ranges again.
  checkState(state);
  // C- of octave 0 and B# of octave 6 bound every pitch.
  const int lowest = varnolt::noteFrequency(0, -1);
  // Semitones count from C as 0, so -1 and 12 each lie one step outside the octave's own 0 to 11.
  const int highest = varnolt::noteFrequency(6, 12);
  for (const varnolt::Sound& sound : *sounds) {
    check(sound.toneSteps >= 0 && sound.tailSteps >= 0, "steps not negative");
    if (sound.isRest()) {
      check(sound.tailSteps == 0, "a rest has no tail");
    } else {
      check(sound.frequencyHz >= lowest && sound.frequencyHz <= highest, "pitch in octave range");
      check(sound.toneSteps >= 1, "a note sounds at least one step");
    }
  }
  return 0;
}
