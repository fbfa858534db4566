#include "console/printable_text.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

TEST(PrintableText, EscapesWhatWouldBreakTheLineOrReachTheTerminal) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  const Case cases[] = {
      {"night-0412.flac", "night-0412.flac"},
      {"Saint-Rémy, Øresund, 東京, \xF0\x9F\x93\xBB",
       "Saint-Rémy, Øresund, 東京, \xF0\x9F\x93\xBB"},
      {"esc\033[31mred.wav", "esc\\033[31mred.wav"},
      {"two\nlines\r\tand a bell\a", "two\\nlines\\r\\tand a bell\\a"},
      {std::string_view("nul\0here", 8), "nul\\000here"},
      {"del\x7F", "del\\177"},
      // C1 controls: CSI (U+009B) starts an escape sequence on some terminals.
      {"csi\xC2\x9B"
       "31m",
       "csi\\302\\23331m"},
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
      // Bytes that are no UTF-8: Latin-1, a stray continuation, a cut
      // character, overlong and surrogate forms.
      {"S\xF6"
       "derhamn",
       "S\\366derhamn"},
      {"\x80x", "\\200x"},
      {"cut\xE6\x9D", "cut\\346\\235"},
      {"\xC0\xAF", "\\300\\257"},
      {"\xED\xA0\x80", "\\355\\240\\200"},
      {"\xF4\x90\x80\x80", "\\364\\220\\200\\200"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.text), c.printed) << c.printed;
}

}  // namespace
}  // namespace varnolt
