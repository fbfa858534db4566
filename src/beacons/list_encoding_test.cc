/*
 * Checks isUtf8 and utf8FromWindows1252 at the edges of their ranges, then joins them by running
 * the converter's output for all 256 byte values through isUtf8.
 */
#include "beacons/list_encoding.h"

#include <gtest/gtest.h>

namespace varnolt {
namespace {

TEST(ListEncoding, TellsUtf8FromOtherBytes) {
  struct Case {
    std::string_view text;
    bool utf8;
  };
  const Case cases[] = {
      {"440,DRE,Dresden", true},
      {"Saint-Rémy, 東京, \xF0\x9F\x93\xBB", true},
      {"S\xF6"
       "derhamn",
       false},
      {"\xC3", false},              // cut
      {"\x80", false},              // a continuation alone
      {"\xC0\xAF", false},          // overlong "/"
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(isUtf8(c.text), c.utf8) << c.text;
}

TEST(ListEncoding, DecodesEveryWindows1252ByteToUtf8) {
  EXPECT_EQ(utf8FromWindows1252("S\xF6"
                                "derhamn \xC5lborg \xDF"),
            "Söderhamn Ålborg ß");
  // 0x9F is the last byte looked up in the table and 0xA0 the first that is its own code point, so
  // both sides of that border are covered.
  EXPECT_EQ(utf8FromWindows1252("\x80\x8A\x8C\x99\x9F\xA0\xFF"), "€ŠŒ™Ÿ\u00A0ÿ");
  // Unassigned in Windows-1252.
  EXPECT_EQ(utf8FromWindows1252("\x81\x8D\x8F\x90\x9D"), "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  // Whatever the bytes, the result is UTF-8.
  std::string every;
  // Appending char by char keeps byte 0, where a C string would end.
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  EXPECT_TRUE(isUtf8(utf8FromWindows1252(every)));
}

}  // namespace
}  // namespace varnolt
