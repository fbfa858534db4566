/*
 * Turns a play request into sounds in a single pass over its text, one command letter at a time.
 * Settings change a working copy of the tone state, and a note or rest is built from that copy as
 * it stands, so a setting affects only what follows it. Pitch, length and articulation are worked
 * out on the spot, leaving a frequency and step counts.
 */
#include "platform/sound/music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace varnolt {
namespace {

// Bounds the growth of a length: 1/1 at tempo 32 is 3000 steps, and eight dots make it 76886, well
// within an int.
constexpr int kMaxDots = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Cursor over the request with blanks already removed.
struct Reader {
  std::string text;
  size_t pos = 0;

  bool done() const { return pos >= text.size(); }
  char peek() const { return done() ? '\0' : text[pos]; }

  // A run of decimal digits; nothing when there is none. Values beyond any
  // range are clamped high so they still fail the range check.
  std::optional<int> number() {
    if (!isDigit(peek())) return std::nullopt;
    int64_t value = 0;
    while (isDigit(peek())) {
      value = std::min<int64_t>(value * 10 + (text[pos++] - '0'), 1'000'000);
    }
    return static_cast<int>(value);
  }

  std::optional<int> numberIn(int low, int high) {
    std::optional<int> n = number();
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
  }

  int dots() {
    int count = 0;
    while (peek() == '.') {
      ++pos;
      ++count;
    }
    return count;
  }
};

int semitoneOf(char letter) {
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  return kSemitones[letter - 'A'];
}

}  // namespace

int lengthSteps(int tempo, int n, int dots) {
  // 96000 steps is a whole note at tempo 1; each dot multiplies by 3/2.
  int64_t num = 96000;
  int64_t den = static_cast<int64_t>(tempo) * n;
  for (int i = 0; i < dots; ++i) {
    // Dots compound, and dividing only at the end keeps the fraction: 1/4 at tempo 120 is 200
    // steps, 300 with one dot, 450 with two.
    num *= 3;
    den *= 2;
  }
  return static_cast<int>(num / den);
}

int noteFrequency(int octave, int semitone) {
  // Semitone 9 is A: octave 2 gives 110 * 4 = 440 Hz, and the C nine semitones lower 262.
  const double hz = 110.0 * std::exp2(octave + (semitone - 9) / 12.0);
  return static_cast<int>(std::lround(hz));
}

Sound makeNote(int frequencyHz, int steps, Articulation articulation) {
  switch (articulation) {
    case Articulation::kLegato:
      return {frequencyHz, steps, 0};
    case Articulation::kStaccato:
      // 200 steps become 150 sounded and 50 silent; the floor of 1 keeps a tone when a single step
      // would divide to 0.
      return {frequencyHz, std::max(1, steps * 3 / 4), steps / 4};
    case Articulation::kNormal:
      break;
  }
  return {frequencyHz, std::max(1, steps * 7 / 8), steps / 8};
}

std::optional<std::vector<Sound>> parseMusic(std::string_view music, ToneState& state) {
  Reader in;
  for (char c : music) {
    // Blanks vanish even inside a number, so "T1 20" sets tempo 120; a tab stays and fails the
    // request.
    if (c != ' ') in.text.push_back(upper(c));
  }
  ToneState next = state;
  std::vector<Sound> sounds;
  while (!in.done()) {
    const char command = in.text[in.pos++];
    switch (command) {
      case 'O': {
        std::optional<int> n = in.numberIn(0, 6);
        if (!n) return std::nullopt;
        next.octave = *n;
        break;
      }
      case 'T': {
        std::optional<int> n = in.numberIn(32, 255);
        if (!n) return std::nullopt;
        next.tempo = *n;
        break;
      }
      case 'L': {
        std::optional<int> n = in.numberIn(1, 64);
        if (!n) return std::nullopt;
        next.length = *n;
        break;
      }
      case 'M': {
        const char kind = in.peek();
        // Steps past the end when M comes last, but the '\0' then seen as the kind fails the
        // request before another read.
        ++in.pos;
        if (kind == 'N') {
          next.articulation = Articulation::kNormal;
        } else if (kind == 'L') {
          next.articulation = Articulation::kLegato;
        } else if (kind == 'S') {
          next.articulation = Articulation::kStaccato;
        } else {
          return std::nullopt;
        }
        break;
      }
      case 'P': {
        std::optional<int> n = in.numberIn(1, 64);
        if (!n) return std::nullopt;
        const int dots = in.dots();
        if (dots > kMaxDots) return std::nullopt;
        sounds.push_back({0, lengthSteps(next.tempo, *n, dots), 0});
        break;
      }
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        int semitone = semitoneOf(command);
        if (in.peek() == '#' || in.peek() == '+') {
          // Not wrapped: B# is 12 and C- is -1, which noteFrequency() carries into the next octave
          // up or down.
          ++semitone;
          ++in.pos;
        } else if (in.peek() == '-') {
          --semitone;
          ++in.pos;
        }
        int n = next.length;
        // Checked first so that a missing number means the default length, while a bad one, as in
        // C65, fails the request.
        if (isDigit(in.peek())) {
          std::optional<int> given = in.numberIn(1, 64);
          if (!given) return std::nullopt;
          n = *given;
        }
        const int dots = in.dots();
        if (dots > kMaxDots) return std::nullopt;
        sounds.push_back(makeNote(noteFrequency(next.octave, semitone),
                                  lengthSteps(next.tempo, n, dots), next.articulation));
        break;
      }
      default:
        return std::nullopt;
    }
  }
  state = next;
  return sounds;
}

}  // namespace varnolt
