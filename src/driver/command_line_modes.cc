#include "driver/command_line_modes.h"

#include <string>

#include "driver/driver.h"
#include "morse/solver.h"
#include "screens/conversion.h"
#include "screens/lookup.h"
#include "screens/playback.h"

namespace varnolt {
namespace {

// The conversion runs on a screen nobody sees: no keys, a clock that stands
// still and a tone player that only notes that it was asked (the error beep
// is the one sound a conversion makes).
class NoTerminal final : public Terminal {
 public:
  void present(const Screen&) override {}
  std::optional<int> pollKey() override { return std::nullopt; }
  // Only the demonstration's introduction waits for a key: it ends here.
  int waitKey() override { throw ProgramExit{0}; }
};

class StillClock final : public Clock {
 public:
  double timeOfDay() override { return 0; }
  void waitSeconds(double) override {}
};

class SilentTonePlayer final : public TonePlayer {
 public:
  void playMusic(std::string_view) override { ++requests; }
  int requests = 0;
};

// The program's state for one ident, on a screen nobody sees.
struct HiddenProgram {
  explicit HiddenProgram(std::string_view ident) {
    program.table = readMorseTable();
    program.errorBeep = kErrorBeep;
    program.commandLine = ident;
  }
  NoTerminal terminal;
  StillClock clock;
  SilentTonePlayer tone;
  Console console{terminal, clock};
  Program program{console, tone};
};

// Rows above the display, numbered, so the rows lost to scrolling can be
// counted: the mark left in row 1 tells how many went.
constexpr int kMarkRows = 4;
constexpr char kMark = '\x01';

// clang-format off
struct Sgr {
  int colour;
  std::string_view code;
};
constexpr Sgr kSgr[] = {
  { 7, "\x1b[0m"},
  {14, "\x1b[1;33m"},
  {15, "\x1b[1;37m"},
};
// clang-format on

// One screen row, trailing blanks dropped; in colour, a code wherever a
// visible character needs another colour than the one in force.
std::string rowText(const Screen& screen, int row, bool colour) {
  int length = Screen::kCols;
  while (length > 0 && screen.at(row, length).ch == ' ') --length;
  std::string text;
  int inForce = 7;
  for (int col = 1; col <= length; ++col) {
    const Cell& cell = screen.at(row, col);
    if (colour && cell.ch != ' ' && cell.colour != inForce) {
      inForce = cell.colour;
      text += sgrOf(inForce);
    }
    text += cell.ch;
  }
  if (inForce != 7) text += sgrOf(7);
  return text + '\n';
}

}  // namespace

std::string_view sgrOf(int colour) {
  for (const Sgr& sgr : kSgr)
    if (sgr.colour == colour) return sgr.code;
  return kSgr[0].code;
}

int solveMode(const SolveRequest& request, std::FILE* out, std::FILE* err) {
  const std::string& heard = request.heard;
  if (!isHeardIdent(heard)) {
    std::fprintf(err,
                 "varnolt: '%s' is not written like an ident (upper-case letters and digits, "
                 "blanks, \"+\" joins, \"=\" at the end)\n",
                 heard.c_str());
    return 2;
  }
  std::optional<BeaconList> list;
  if (request.beacons && !(list = loadBeaconList(request.beacons->path, err))) return 2;
  const std::optional<std::vector<std::string>> candidates = solveHeard(readMorseTable(), heard);
  if (!candidates) {
    std::fprintf(err, "varnolt: '%s' has more than %zu possible positives\n", heard.c_str(),
                 kMaxCandidates);
    return 2;
  }
  std::vector<IdentBeacons> idents;
  if (list) {
    idents = matchIdents(*list, *candidates, request.beacons->tuning);
  } else {
    for (const std::string& candidate : *candidates) idents.push_back({candidate, {}});
  }
  if (request.json) {
    nlohmann::ordered_json report = {{"heard", heard}, {"idents", nlohmann::ordered_json::array()}};
    for (const IdentBeacons& ident : idents)
      report["idents"].push_back(list ? markedIdentJson(ident)
                                      : nlohmann::ordered_json(ident.ident));
    std::fprintf(out, "%s\n", report.dump().c_str());
  } else {
    printMarkedIdents(idents, out);
  }
  if (candidates->empty()) {
    std::fprintf(err, "varnolt: no positive ident keys the negative '%s'\n", heard.c_str());
    return 1;
  }
  return 0;
}

int convertMode(std::string_view ident, bool colour, std::FILE* out, std::FILE* err) {
  if (ident.empty() || ident.size() > Console::kMaxLineLength) {
    std::fprintf(err, "varnolt: an ident has 1 to %zu characters\n", Console::kMaxLineLength);
    return 2;
  }
  HiddenProgram hidden(ident);
  Console& console = hidden.console;
  Program& program = hidden.program;
  const SilentTonePlayer& tone = hidden.tone;

  console.clearScreen();
  for (int i = 0; i < kMarkRows; ++i)
    console.printItem(std::string{kMark, static_cast<char>('0' + i)}, Ending::kEndLine);
  console.setColour(15);  // as the prompt leaves it for a typed line
  const bool demonstration = ident == kDemonstrationString;
  try {
    convertIdent(program);
  } catch (const ProgramExit&) {
    if (!demonstration) throw;
  }

  const Screen& screen = console.screen();
  if (screen.at(1, 1).ch != kMark) {
    std::fputs("varnolt: the display of that ident does not fit one screen\n", err);
    return 2;
  }
  const int first = kMarkRows + 1 - (screen.at(1, 2).ch - '0');
  // The short form of the demonstration is its two keying lines; what
  // follows them is the introduction.
  const int last = demonstration ? first + 1 : screen.col == 1 ? screen.row - 1 : screen.row;
  const bool abandoned = tone.requests > 0;
  for (int row = first; row <= last; ++row) {
    const std::string text = rowText(screen, row, colour && !abandoned);
    std::fputs(text.c_str(), abandoned ? err : out);
  }
  return abandoned ? 1 : 0;
}

int renderMode(const RenderOptions& options,
               const std::function<std::unique_ptr<TonePlayer>(std::string* error)>& openPlayer,
               std::FILE* err) {
  const std::string& keying = options.keying;
  const bool negative = !keying.empty() && keying[0] == '-';
  if (keying.size() < 2 || (keying[0] != '+' && keying[0] != '-')) {
    std::fputs("varnolt: --render takes +IDENT (the positive) or -IDENT (the negative)\n", err);
    return 2;
  }
  if (options.repeats < 1 || (options.speed && (*options.speed < 32 || *options.speed > 255)) ||
      (options.octave && (*options.octave < 0 || *options.octave > 6))) {
    std::fputs("varnolt: --repeats is 1 or more, --speed 32 to 255, --octave 0 to 6\n", err);
    return 2;
  }
  const std::string ident = keying.substr(1);
  HiddenProgram hidden(ident);
  Program& program = hidden.program;
  if (const KeyingLine line = keyingLine(program.table, ident);
      line.unknownAt != std::string::npos) {
    std::fprintf(err, "%s%c%s\n", std::string(kUnknownCharacterBefore).c_str(),
                 ident[line.unknownAt], std::string(kUnknownCharacterAfter).c_str());
    return 2;
  }
  try {
    convertIdent(program);
  } catch (const ProgramExit&) {  // the demonstration goes on to a key wait
  }
  const ConversionState& state = program.conversion;
  if (state.playability.positive == kFalse || (negative && state.playability.negative == kFalse)) {
    std::fprintf(err, "varnolt: %s\n", std::string(kRefusal).c_str());
    return 2;
  }

  std::string error;
  std::unique_ptr<TonePlayer> player = openPlayer(&error);
  if (!player) {
    std::fprintf(err, "varnolt: %s\n", error.c_str());
    return 2;
  }
  // As the first play does, then the settings commands, then the repeats.
  player->playMusic("O4MN");
  player->playMusic("T150");
  if (options.octave) player->playMusic("O" + std::to_string(*options.octave));
  if (options.speed) player->playMusic("T" + std::to_string(*options.speed));
  const std::string playLine = negative ? state.negativeLine : state.positiveLine + " ";
  const std::vector<std::string_view> requests =
      repetitionRequests(playLine, state.daid == kTrue, negative);
  for (int i = 0; i < options.repeats; ++i)
    for (std::string_view request : requests) player->playMusic(request);
  return 0;
}

}  // namespace varnolt
