#include "screens/playback.h"

#include <algorithm>
#include <vector>

#include "morse/play_requests.h"

namespace varnolt {
namespace {

// The tone player's language knows more than tempos (articulation, octaves,
// notes, rests), so a speed text goes to it only when it is a tempo and
// nothing else: digits, with blanks where the language skips them.
bool isTempoText(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return std::ranges::any_of(text, digit) &&
         std::ranges::all_of(text, [&](char c) { return digit(c) || c == ' '; });
}

}  // namespace

Next playMorse(Program& program) {
  Console& console = program.console;
  const ConversionState& state = program.conversion;
  const bool negative = program.commandLine == "-";
  if (!state.playability.positive || (negative && !state.playability.negative)) {
    console.printItem(kRefusal, Ending::kEndLine);
    return Next::kPrompt;
  }
  if (!program.flags.firstPlayDone) {
    program.flags.firstPlayDone = true;
    for (std::string_view request : kFirstPlayRequests) program.tone.playMusic(request);
    program.settings.octave = kFirstPlayOctave;
    console.printItem("", Ending::kNextZone);
    console.printItem(kStopHint, Ending::kEndLine);
  }
  if (state.positiveLine.empty()) return Next::kPrompt;
  if (negative)
    program.playLine = state.negativeLine;
  else if (program.commandLine == "+")
    program.playLine = state.positiveLine + " ";

  const std::vector<std::string_view> requests =
      repetitionRequests(program.playLine, state.daid, negative);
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
