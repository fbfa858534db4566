#include "morse/keying_display.h"

#include <algorithm>

#include "morse/keying.h"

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
constexpr std::string_view kSecondZone = "              ";  // columns 1-14

constexpr std::size_t kScreenColumns = 80;

bool isMark(char c) { return c == ' ' || c == '+' || c == '='; }

// Lays pieces out in rows the way the screen prints them: a piece that does
// not fit the rest of a row starts the next one, and one longer than a row
// goes on in the next.
class RowLayout {
 public:
  RowLayout(std::vector<DisplayRow>& rows, DisplayLine line) : rows_(rows), line_(line) {}
  void piece(std::string_view text) {
    if (text.size() > kScreenColumns - row_.size() && !row_.empty()) endRow();
    for (char ch : text) {
      if (row_.size() == kScreenColumns) endRow();
      row_ += ch;
    }
  }
  void endRow() {
    rows_.push_back({line_, row_});
    row_.clear();
  }

 private:
  std::vector<DisplayRow>& rows_;
  DisplayLine line_;
  std::string row_;
};

// Which lines may be sounded, from the marks between the characters up to the
// first the table lacks: a blank keeps the negative silent, two marks in a row
// keep both.
Playability playabilityOf(std::string_view ident, std::size_t scanned) {
  Playability playability{true, true};
  bool previousWasMark = false;
  for (std::size_t i = 1; i < scanned; ++i) {
    const char c = ident[i];
    if (c == ' ') playability.negative = false;
    if (isMark(c) && previousWasMark) playability = {false, false};
    previousWasMark = isMark(c);
  }
  return playability;
}

// The copies after the first gap marker, as many as the layout allows.
void layRepeats(RowLayout& layout, std::string_view keying, std::string_view gapMarker, bool daid) {
  const std::size_t length = keying.size();
  const std::size_t layoutLength = daid ? length + 35 : length;
  if (length > 60) return;
  if (layoutLength > 30) {
    const std::size_t room = daid ? 56 : 65;
    // With the DAID and a length of 57 to 60 there is no room for any copy.
    if (room > length) layout.piece(keying.substr(0, room - length));
  } else {
    layout.piece(keying);
    if (layoutLength < 28) layout.piece(gapMarker);
  }
  if (layoutLength < 17) {
    layout.piece(keying);
    layout.piece(gapMarker);
  }
}

void layKeyingLine(std::vector<DisplayRow>& rows, DisplayLine line, std::string_view keying,
                   const DisplayPieces& pieces, bool daid) {
  RowLayout layout(rows, line);
  layout.piece(pieces.prefix);
  layout.piece(keying);
  layout.piece(pieces.gapMarker);
  layRepeats(layout, keying, pieces.gapMarker, daid);
  layout.piece(kLineTrailer);
  layout.endRow();
}

}  // namespace

KeyingDisplay keyingDisplay(const MorseTable& table, std::string_view ident) {
  KeyingDisplay display;
  display.daid = !ident.empty() && ident.back() == '=';
  const KeyingLine keying = keyingLine(table, ident);
  display.positiveLine = keying.line;
  if (ident.empty() || keying.unknownAt == 0) {
    display.unknownAt = 0;
    return display;
  }
  // The character the table lacks is no mark, so the rules stop short of it.
  display.playability = playabilityOf(ident, std::min(keying.unknownAt, ident.size()));
  if (keying.unknownAt != std::string::npos) {
    display.unknownAt = keying.unknownAt;
    return display;
  }

  const bool daid = display.daid;
  if (daid) display.positiveLine = " " + display.positiveLine + " ";
  display.negativeLine = negativeOf(display.positiveLine);
  std::vector<DisplayRow>& rows = display.rows;
  if (ident == kDemonstrationString) {
    rows.push_back({DisplayLine::kPositive, " " + display.positiveLine});
    rows.push_back({DisplayLine::kNegative, "     " + display.negativeLine});
    return display;
  }
  layKeyingLine(rows, DisplayLine::kPositive, display.positiveLine, kPositivePieces[daid], daid);
  layKeyingLine(rows, DisplayLine::kNegative, display.negativeLine, kNegativePieces[daid], daid);
  rows.push_back({DisplayLine::kNegative, ""});
  if (daid) rows.push_back({DisplayLine::kNegative, std::string(kDaidNote)});
  if (ident == "KRT" || ident.starts_with("TEET"))
    rows.push_back({DisplayLine::kNegative, std::string(kSecondZone) + std::string(kQuizHint)});
  return display;
}

}  // namespace varnolt
