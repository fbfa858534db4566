#include "screens/playback.h"

#include <algorithm>
#include <span>
#include <vector>

namespace varnolt {
namespace {

using Requests = std::span<const std::string_view>;

// clang-format off
constexpr std::string_view kDot[]          = {"L9", "A"};
constexpr std::string_view kDash[]         = {"L4", "A"};
constexpr std::string_view kElementGap[]   = {"P19"};
constexpr std::string_view kCharacterGap[] = {"P3"};

// The sound that closes each pass: the pause, or the DAID, between repeats.
constexpr std::string_view kPositiveGap[]  = {"P1"};
constexpr std::string_view kNegativeGap[]  = {"P19", "L1", "A1"};
constexpr std::string_view kPositiveDaid[] = {"L1", "A", "P3"};
constexpr std::string_view kNegativeDaid[] = {"P1", "A"};

//                                        line is not "-"        line is "-"
constexpr Requests kEndOfRepeat[2][2] = {{Requests(kPositiveGap),  Requests(kNegativeGap)},   // no DAID
                                         {Requests(kPositiveDaid), Requests(kNegativeDaid)}}; // DAID
// clang-format on

void append(std::vector<std::string_view>& out, Requests requests) {
  out.insert(out.end(), requests.begin(), requests.end());
}

// The tone player's language knows more than tempos (articulation, octaves,
// notes, rests), so a speed text goes to it only when it is a tempo and
// nothing else: digits, with blanks where the language skips them.
bool isTempoText(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return std::ranges::any_of(text, digit) &&
         std::ranges::all_of(text, [&](char c) { return digit(c) || c == ' '; });
}

}  // namespace

std::vector<std::string_view> repetitionRequests(std::string_view playLine, bool daid,
                                                 bool negative) {
  std::vector<std::string_view> out;
  // Each position looks at the one after it; the last is never walked itself.
  for (std::size_t p = 0; p + 1 < playLine.size();) {
    if (p == 0 && daid && negative) {
      ++p;  // the negative's first unit belongs to the DAID before it
      continue;
    }
    const bool tone = playLine[p] == '_';
    const bool run = playLine[p + 1] == playLine[p];
    append(out, tone ? Requests(run ? kDash : kDot) : Requests(run ? kCharacterGap : kElementGap));
    p += run ? 3 : 1;
  }
  append(out, kEndOfRepeat[daid][negative]);
  return out;
}

Next playMorse(Program& program) {
  Console& console = program.console;
  const ConversionState& state = program.conversion;
  const bool negative = program.commandLine == "-";
  if (state.playability.positive == kFalse || (negative && state.playability.negative == kFalse)) {
    console.printItem(kRefusal, Ending::kEndLine);
    return Next::kPrompt;
  }
  if (program.flags.firstPlayDone == kFalse) {
    program.flags.firstPlayDone = kTrue;
    program.tone.playMusic("O4MN");
    program.tone.playMusic("T150");
    program.settings.octave = 4;
    console.printItem("", Ending::kNextZone);
    console.printItem(kStopHint, Ending::kEndLine);
  }
  if (state.positiveLine.empty()) return Next::kPrompt;
  if (negative)
    program.playLine = state.negativeLine;
  else if (program.commandLine == "+")
    program.playLine = state.positiveLine + " ";

  const std::vector<std::string_view> requests =
      repetitionRequests(program.playLine, state.daid == kTrue, negative);
  for (;;) {
    for (std::string_view request : requests) program.tone.playMusic(request);
    // One key per pass: it is discarded and ends the repetition.
    if (console.pollKey()) return Next::kPrompt;
  }
}

Next changeOctave(Program& program) {
  int& octave = program.settings.octave;
  octave = std::clamp(octave + (program.commandLine == "t+" ? 1 : -1), 0, 6);
  program.tone.playMusic(std::string("O") + static_cast<char>('0' + octave));
  program.commandLine = "+";
  return playMorse(program);
}

Next changeSpeed(Program& program, float speed) {
  const std::string_view text = std::string_view(program.commandLine).substr(1);
  if (isTempoText(text) && speed >= 32 && speed <= 255)
    program.tone.playMusic("T" + std::string(text));
  program.commandLine = "+";
  return playMorse(program);
}

}  // namespace varnolt
