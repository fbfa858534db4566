// A picture of one reading, as data: a spectrogram strip of the signal's tone
// with the keying as read drawn beneath it, column for column, and the text
// around them. The listen mode fills it in; png_picture.h draws it.
#pragma once

#include <string>
#include <vector>

namespace varnolt {

// Where everything sits, in pixels. The strip has one column of levels per
// pixel, so a bar drawn from column a to b lies under the strip's columns a to b.
namespace picture_layout {
constexpr int kWidth = 1600;
constexpr int kLeft = 80;                          // the strip's and the bars' first column
constexpr int kStripColumns = kWidth - kLeft - 20;  // one level column per pixel
constexpr int kTitleHeight = 78;                   // three lines of title
constexpr int kStripTop = kTitleHeight;
constexpr int kStripRows = 160;  // one level row per pixel, highest pitch on top
constexpr int kRowGap = 10;
constexpr int kBarsHeight = 26;    // one row of keying bars
constexpr int kLettersHeight = 22;  // the letters beneath a row of bars
constexpr int kFooterHeight = 28;   // the idents
// Where the keying row `n` (0 first) starts.
constexpr int barsTop(int n) {
  return kStripTop + kStripRows + kRowGap + n * (kBarsHeight + kLettersHeight + kRowGap);
}
constexpr int height(int keyingRows) { return barsTop(keyingRows) + kFooterHeight; }
}  // namespace picture_layout

// From strip column `from` up to (not including) `to`.
struct ColumnSpan {
  double from = 0;
  double to = 0;
};

struct PlacedText {
  double column = 0;  // strip column the text is centred on
  std::string text;
};

enum class BarShade { kPositive, kNegative };

struct KeyingRow {
  std::string label;  // left of the bars: "heard", "positive"
  BarShade shade = BarShade::kPositive;
  std::vector<ColumnSpan> marks;
  std::vector<PlacedText> letters;
};

struct Picture {
  std::vector<std::string> title;  // up to three lines
  // kStripColumns x kStripRows levels 0..1, row by row from the top.
  std::vector<float> strip;
  std::string topLabel, bottomLabel;  // the strip's highest and lowest pitch
  std::vector<double> secondTicks;    // strip columns of whole seconds
  std::vector<std::string> secondLabels;
  std::vector<KeyingRow> rows;
  std::string footer;
};

}  // namespace varnolt
