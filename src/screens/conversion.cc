#include "screens/conversion.h"

#include <algorithm>

#include "screens/lookup.h"
#include "screens/title.h"

namespace varnolt {
namespace {

struct DisplayPieces {
  std::string_view prefix;
  std::string_view gapMarker;
};

// The columns of the two lines match: each negative piece is the positive one
// with tone and silence swapped.
// clang-format off
constexpr DisplayPieces kPositivePieces[2] = {
  /* no DAID */ {" ",   "    ?    "},
  /* DAID    */ {"   ", "____?____   "},
};
constexpr DisplayPieces kNegativePieces[2] = {
  /* no DAID */ {" ",   "____?____"},
  /* DAID    */ {"___", "    ?    ___"},
};
// clang-format on
constexpr std::string_view kLineTrailer = "... .";
constexpr std::string_view kDaidNote =
    "(If you entered a suspected negative, the first and/or last dash may be a dot)";
constexpr std::string_view kQuizHint = "(enter 'a' to confirm your answer)";

bool isMark(char c) { return c == ' ' || c == '+' || c == '='; }

// Builds the positive line and its playability from the command line. Works
// on the conversion state itself, so an abandoned scan leaves what it built.
bool scanIdent(Program& program) {
  ConversionState& state = program.conversion;
  const std::string& line = program.commandLine;
  const KeyingLine keying = keyingLine(program.table, line);
  state.positiveLine = keying.line;
  if (line.empty() || keying.unknownAt == 0) {
    lookUpPattern(program, line[0]);
    return false;
  }
  // The character the table lacks is no mark, so the rules stop short of it.
  const std::size_t scanned = std::min(keying.unknownAt, line.size());
  bool previousWasMark = false;
  state.playability = {kTrue, kTrue};
  for (std::size_t i = 1; i < scanned; ++i) {
    const char c = line[i];
    if (c == ' ') state.playability.negative = kFalse;
    if (isMark(c) && previousWasMark) state.playability = {kFalse, kFalse};
    previousWasMark = isMark(c);
  }
  if (keying.unknownAt != std::string::npos) {
    lookUpPattern(program, line[keying.unknownAt]);
    return false;
  }
  return true;
}

// The copies after the first gap marker, as many as the layout allows.
void printRepeats(Console& console, const std::string& keying, std::string_view gapMarker,
                  bool daid) {
  const int length = static_cast<int>(keying.size());
  const int layoutLength = daid ? length + 35 : length;
  if (length > 60) return;
  if (layoutLength > 30) {
    const int count = (daid ? 56 : 65) - length;
    // With the DAID and a length of 57 to 60 there is no room for any copy.
    if (count > 0) console.printItem(std::string_view(keying).substr(0, count), Ending::kStay);
  } else {
    console.printItem(keying, Ending::kStay);
    if (layoutLength < 28) console.printItem(gapMarker, Ending::kStay);
  }
  if (layoutLength < 17) {
    console.printItem(keying, Ending::kStay);
    console.printItem(gapMarker, Ending::kStay);
  }
}

void printKeyingLine(Console& console, const std::string& keying, const DisplayPieces& pieces,
                     bool daid) {
  console.printItem(pieces.prefix, Ending::kStay);
  console.printItem(keying, Ending::kStay);
  console.printItem(pieces.gapMarker, Ending::kStay);
  printRepeats(console, keying, pieces.gapMarker, daid);
  console.printItem(kLineTrailer, Ending::kEndLine);
}

}  // namespace

Next convertIdent(Program& program) {
  ConversionState& state = program.conversion;
  Console& console = program.console;
  const std::string& line = program.commandLine;
  state.daid = !line.empty() && line.back() == '=' ? kTrue : kFalse;
  if (!scanIdent(program)) return Next::kPrompt;

  const bool daid = state.daid == kTrue;
  const bool demonstration = line == kDemonstrationString;
  console.setColour(15);
  if (daid) state.positiveLine = " " + state.positiveLine + " ";
  state.negativeLine = negativeOf(state.positiveLine);
  if (demonstration) {
    console.printItem(" ", Ending::kStay);
    console.printItem(state.positiveLine, Ending::kStay);
    console.setColour(14);
    console.printItem("", Ending::kEndLine);
    console.printItem("     ", Ending::kStay);
    console.printItem(state.negativeLine, Ending::kEndLine);
    return showIntroduction(program);
  }
  printKeyingLine(console, state.positiveLine, kPositivePieces[daid], daid);
  console.setColour(14);
  printKeyingLine(console, state.negativeLine, kNegativePieces[daid], daid);
  console.printItem("", Ending::kEndLine);

  if (daid) console.printItem(kDaidNote, Ending::kEndLine);
  if (line == "KRT" || line.starts_with("TEET")) {
    console.printItem("", Ending::kNextZone);
    console.printItem(kQuizHint, Ending::kEndLine);
  }
  console.setColour(7);
  return Next::kPrompt;
}

}  // namespace varnolt
