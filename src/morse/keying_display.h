// Converting a typed ident: its positive and negative keying lines, which of
// them may be sounded, and the rows of the keying display that shows them as
// a beacon repeats them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morse/morse_table.h"

namespace varnolt {

// The two-word ident the title converts; shown in a short form, and what
// follows it is the introduction.
constexpr std::string_view kDemonstrationString = "VUN  SIMA";

// Which of the two keying lines may be sounded; only the negative alone never
// arises.
struct Playability {
  bool positive = false;
  bool negative = false;
  bool operator==(const Playability&) const = default;
};

// Which line a display row belongs to: the screen shows each in its colour.
enum class DisplayLine { kPositive, kNegative };

// One row of the display as it stands on an 80-column screen from column 1
// (a keying line too long for a row goes on in the next).
struct DisplayRow {
  DisplayLine line;
  std::string text;
  bool operator==(const DisplayRow&) const = default;
};

struct KeyingDisplay {
  // The keying line with the DAID's end blanks; when a character is not in the
  // table, the part built before it (without them).
  std::string positiveLine;
  // Empty unless the whole ident was converted.
  std::string negativeLine;
  bool daid = false;  // the ident ends in "="
  // Worked out up to the first character the table lacks; nothing when that
  // is the first.
  std::optional<Playability> playability;
  // Where the first character the table lacks stands; an empty ident lacks one
  // at 0.
  std::optional<std::size_t> unknownAt;
  // Nothing when a character is not in the table.
  std::vector<DisplayRow> rows;
};

KeyingDisplay keyingDisplay(const MorseTable& table, std::string_view ident);

}  // namespace varnolt
