/*
 * Carries out three command-line jobs: solving a heard negative into idents, showing an ident's
 * keying, and handing play requests to a renderer. Results go to the output stream or the renderer
 * and messages to the error stream, with input checked before either result is produced. The last
 * two jobs both start from keyingDisplay, whose unknownAt must be ruled out before the rest of the
 * display is used. An unknown character is status 1 when converting but 2 when rendering.
 */
#include "driver/command_line_modes.h"

#include <string>

#include "console/console.h"
#include "console/printable_text.h"
#include "driver/json_text.h"
#include "morse/keying_display.h"
#include "morse/morse_table.h"
#include "morse/play_requests.h"
#include "morse/solver.h"
#include "screens/conversion.h"
#include "screens/lookup.h"
#include "screens/playback.h"

namespace varnolt {
namespace {

// The character of `text` that starts at `at`, for a message: a whole UTF-8
// character where one starts there, else the byte written as \xNN unless it
// is printable ASCII.
std::string characterAt(std::string_view text, std::size_t at) {
  // Plain char may be signed, which would make bytes above 0x7F negative and defeat the range
  // tests below. The caller must pass an index inside the text.
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte >= 32 && byte <= 126) return std::string(1, text[at]);
  // Continuation bytes and the bytes that cannot start a UTF-8 character get length 0 and so end
  // up escaped.
  const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                             : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                            : 0;
  // The length test comes first so the loop cannot read past the end: for "A\xC4" at 1, 1 + 2
  // exceeds 2 and the byte is escaped.
  bool whole = length > 0 && at + length <= text.size();
  for (std::size_t i = 1; whole && i < length; ++i)
    whole = (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
  if (whole) return std::string(text.substr(at, length));
  // Room for the backslash, the x, two hex digits and the terminating null.
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  return escaped;
}

// clang-format off
struct Sgr {
  Colour colour;
  std::string_view code;
};
// The first entry doubles as the fallback in sgrOf, so the plain colour must stay first.
constexpr Sgr kSgr[] = {
  {Colour::kWhite,       "\x1b[0m"},
  {Colour::kYellow,      "\x1b[1;33m"},
  {Colour::kBrightWhite, "\x1b[1;37m"},
};
// clang-format on

// One display row, trailing blanks dropped; in colour, with the row's colour
// set at its first visible character and the plain colour after it.
std::string rowText(const DisplayRow& row, bool colour) {
  // For an all-blank row find_last_not_of gives npos, and adding 1 wraps to 0, which leaves an
  // empty text.
  std::string text = row.text.substr(0, row.text.find_last_not_of(' ') + 1);
  const Colour rowColour = colourOf(row.line);
  // Text that is not empty here has a visible character, so the search for the insert position
  // below always succeeds.
  if (colour && !text.empty() && rowColour != Colour::kWhite) {
    text.insert(text.find_first_not_of(' '), sgrOf(rowColour));
    text += sgrOf(Colour::kWhite);
  }
  return text + '\n';
}

}  // namespace

std::string_view sgrOf(Colour colour) {
  for (const Sgr& sgr : kSgr)
    if (sgr.colour == colour) return sgr.code;
  return kSgr[0].code;
}

int solveMode(const SolveRequest& request, TextFiles& texts, std::FILE* out, std::FILE* err) {
  const std::string& heard = request.heard;
  if (!isHeardIdent(heard)) {
    std::fprintf(err,
                 "varnolt: '%s' is not written like an ident (upper-case letters and digits, "
                 "blanks, \"+\" joins, \"=\" at the end)\n",
                 printableText(heard).c_str());
    return 2;
  }
  std::optional<BeaconList> list;
  // Loads only when a list was asked for. loadBeaconList has already reported a failure, so none
  // is printed here.
  if (request.beacons && !(list = loadBeaconList(texts, request.beacons->path, err))) return 2;
  // No value means too many candidates, while an empty vector means that no ident fits; the two
  // end in different statuses.
  const std::optional<std::vector<std::string>> candidates = solveHeard(builtInMorseTable(), heard);
  if (!candidates) {
    std::fprintf(err, "varnolt: '%s' has more than %zu possible positives\n", heard.c_str(),
                 kMaxCandidates);
    return 2;
  }
  std::vector<IdentBeacons> idents;
  if (list) {
    // Sets the output order too: tuned to 440.6 with tolerance 0.7, SRT at 440.7 comes before DRE
    // at 440.
    idents = matchIdents(*list, *candidates, request.beacons->tuning);
  } else {
    // Idents with no beacons keep the solver's order and let both cases share the output code
    // below.
    for (const std::string& candidate : *candidates) idents.push_back({candidate, {}});
  }
  if (request.json) {
    nlohmann::ordered_json report = {{"heard", heard}, {"idents", nlohmann::ordered_json::array()}};
    for (const IdentBeacons& ident : idents)
      report["idents"].push_back(list ? markedIdentJson(ident)
                                      : nlohmann::ordered_json(ident.ident));
    std::fprintf(out, "%s\n", jsonText(report).c_str());
  } else {
    printMarkedIdents(idents, out);
  }
  // Tested after the output, so a JSON caller still gets a report with an empty "idents" array
  // along with status 1.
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
  const KeyingDisplay display = keyingDisplay(builtInMorseTable(), ident);
  // Returns before any row is printed, so a refused ident leaves the output stream empty. The
  // message carries no program prefix, unlike the others here.
  if (display.unknownAt) {
    std::fprintf(err, "%s\n",
                 unknownCharacterMessage(characterAt(ident, *display.unknownAt)).c_str());
    return 1;
  }
  for (const DisplayRow& row : display.rows) std::fputs(rowText(row, colour).c_str(), out);
  return 0;
}

int renderMode(const RenderOptions& options, const Renderer& render, std::FILE* err) {
  const std::string& keying = options.keying;
  const bool negative = !keying.empty() && keying[0] == '-';
  // The size test rejects a sign with no ident after it, and also guards the index into an empty
  // string.
  if (keying.size() < 2 || (keying[0] != '+' && keying[0] != '-')) {
    std::fputs("varnolt: --render takes +IDENT (the positive) or -IDENT (the negative)\n", err);
    return 2;
  }
  // A speed or octave that was not given skips its range test and leaves the first play's setting
  // in force.
  if (options.repeats < 1 || (options.speed && (*options.speed < 32 || *options.speed > 255)) ||
      (options.octave && (*options.octave < 0 || *options.octave > 6))) {
    std::fputs("varnolt: --repeats is 1 or more, --speed 32 to 255, --octave 0 to 6\n", err);
    return 2;
  }
  const std::string ident = keying.substr(1);
  const KeyingDisplay display = keyingDisplay(builtInMorseTable(), ident);
  if (display.unknownAt) {
    std::fprintf(err, "varnolt: %s\n",
                 unknownCharacterMessage(characterAt(ident, *display.unknownAt)).c_str());
    return 2;
  }
  // Must follow the unknownAt return, since playability is dereferenced without a check. Even a
  // negative render needs a playable positive; "-E E" fails on its negative, because of the blank.
  if (!display.playability->positive || (negative && !display.playability->negative)) {
    std::fprintf(err, "varnolt: %s\n", std::string(kRefusal).c_str());
    return 2;
  }

  // As the first play does, then the settings commands, then the repeats.
  RenderJob job;
  job.setup.assign(std::begin(kFirstPlayRequests), std::end(kFirstPlayRequests));
  // Added after the first play's requests rather than replacing them: octave 6 and speed 100 give
  // O4MN T150 O6 T100, and the later ones take effect.
  if (options.octave) job.setup.push_back("O" + std::to_string(*options.octave));
  if (options.speed) job.setup.push_back("T" + std::to_string(*options.speed));
  // Only the positive line gets a closing blank. For "+E" one pass comes out as L9 A P1, which the
  // renderer repeats.
  const std::string playLine = negative ? display.negativeLine : display.positiveLine + " ";
  job.pass = repetitionRequests(playLine, display.daid, negative);
  job.repeats = options.repeats;
  if (const std::optional<std::string> failure = render(job)) {
    std::fprintf(err, "varnolt: %s\n", printableText(*failure).c_str());
    return 2;
  }
  return 0;
}

}  // namespace varnolt
