/*
 * Feeds small lists, written inline, through readBeaconList and checks the beacons, row counters
 * and error texts that come back. Tests that expect a usable list go through listOf, while those
 * on refused headers and on stream input call the reader themselves. The tests share no state and
 * can run in any order.
 */
#include "beacons/beacon_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace varnolt {
namespace {

// A refused list fails the test but does not stop it: the caller gets an empty list, so it must
// assert the number of beacons before it indexes them.
BeaconList listOf(std::string_view text) {
  std::string error;
  std::optional<BeaconList> list = readBeaconList(text, &error);
  EXPECT_TRUE(list) << text << ": " << error;
  return list.value_or(BeaconList{});
}

TEST(BeaconList, FindsTheColumnsByAnyOfTheirNames) {
  struct Case {
    const char* text;
    double khz;
    const char* ident;
    const char* location;
  };
  // In the second case the header holds semicolons and no comma, so the comma in 440,5 stays
  // inside its field and reads as a decimal mark.
  const Case cases[] = {
      {"KHz,ID,Location\n440,DRE,Dresden", 440, "DRE", "Dresden"},
      {"khz;ident;qth\n440,5;dre;Dresden", 440.5, "DRE", "Dresden"},
      {"FREQ\tCALL\tNAME\n440\tDRE\tDresden", 440, "DRE", "Dresden"},
      {"Frequency,Call,Name\n440.0,DRE,Dresden", 440, "DRE", "Dresden"},
      // Columns in any order, unknown ones passed over, the first location name preferred.
      {"Name,Notes,ID,QTH,Freq,Location\nX,n,DRE,Y,440,Dresden", 440, "DRE", "Dresden"},
      {"\"KHz\",\"ID\",\"Location\"\n\"440\",\"DRE\",\"Dresden, Saxony\"", 440, "DRE",
       "Dresden, Saxony"},
  };
  for (const Case& c : cases) {
    const BeaconList list = listOf(c.text);
    ASSERT_EQ(list.beacons.size(), 1u) << c.text;
    const Beacon& beacon = list.beacons[0];
    EXPECT_EQ(beacon.khz, c.khz) << c.text;
    EXPECT_EQ(beacon.ident, c.ident) << c.text;
    EXPECT_EQ(beacon.location, c.location) << c.text;
  }
}

TEST(BeaconList, KeepsTheOptionalColumnsWhenPresent) {
  const BeaconList list = listOf(
      "KHz;ID;Sec;LSB;USB;ITU;GSQ;QTH;PWR\r\n"
      "440;DRE;8,1;1020;1024;DEU;JO61;Dresden-Klotzsche;25\r\n"
      "441;ABC;?;;400;;;Øresund Ålborg;\r\n");
  ASSERT_EQ(list.beacons.size(), 2u);
  const Beacon& full = list.beacons[0];
  // Exact equality: 8,1 must parse to the very double that the literal 8.1 gives.
  EXPECT_EQ(full.cycleSeconds, 8.1);
  EXPECT_EQ(full.lsbHz, 1020);
  EXPECT_EQ(full.usbHz, 1024);
  EXPECT_EQ(full.itu, "DEU");
  EXPECT_EQ(full.gsq, "JO61");
  EXPECT_EQ(full.location, "Dresden-Klotzsche");
  EXPECT_EQ(full.power, "25");
  // A value that is no number is left out, and the row kept.
  const Beacon& sparse = list.beacons[1];
  // Absent must differ from zero, because isSidebandHz admits an offset of 0.
  EXPECT_FALSE(sparse.cycleSeconds);
  EXPECT_FALSE(sparse.lsbHz);
  EXPECT_EQ(sparse.usbHz, 400);
  EXPECT_EQ(sparse.location, "Øresund Ålborg");
  EXPECT_EQ(sparse.power, "");
}

TEST(BeaconList, SkipsAndCountsTheRowsItCannotRead) {
  // Six rows count as skipped: 4x0, the empty ident, the lone "=", the row that ends before its
  // ident, the open quote and the negative frequency. The open quote costs only its own line, as
  // reading resumes on the next one.
  const BeaconList list = listOf(
      "KHz,ID,Location\n"
      "440,DRE,Dresden\n"
      "4x0,BAD,no frequency\n"
      "441,,no ident\n"
      "441,=,a DAID alone\n"
      "442\n"
      "443,\"OPEN,quote never closed\n"
      "-1,NEG,negative\n"
      "\n# comment lines are not rows\n"
      "444,OK=,\"after the broken ones, its DAID dropped\"\n");
  ASSERT_EQ(list.beacons.size(), 2u);
  EXPECT_EQ(list.beacons[0].ident, "DRE");
  EXPECT_EQ(list.beacons[1].ident, "OK");
  EXPECT_EQ(list.skippedRows, 6u);
}

TEST(BeaconList, ReadsAListThatIsNotUtf8AsWindows1252) {
  struct Case {
    const char* name;
    std::string text;
    const char* location;
  };
  // Literals are split after a hex escape because it takes in every hex digit that follows, as the
  // "de" of "derhamn". If the byte-order mark were decoded as Windows-1252, it would become three
  // letters in front of KHz and hide that column.
  const Case cases[] = {
      {"Latin-1",
       "KHz;ID;Location\n338;IRE;S\xF6"
       "derhamn\n",
       "Söderhamn"},
      {"Windows-1252 marks",
       "KHz,ID,Location\n338,IRE,\x93"
       "Bj\xF6"
       "rk\x94 \x80 \x81\n",
       "“Björk” € \uFFFD"},
      // A byte-order mark does not make the rest UTF-8, nor the header unreadable.
      {"mark, then Latin-1",
       "\xEF\xBB\xBFKHz,ID,Location\n338,IRE,S\xF6"
       "derhamn\n",
       "Söderhamn"},
      {"UTF-8 kept", "\xEF\xBB\xBFKHz,ID,Location\n338,IRE,Söderhamn\n", "Söderhamn"},
  };
  for (const Case& c : cases) {
    const BeaconList list = listOf(c.text);
    ASSERT_EQ(list.beacons.size(), 1u) << c.name;
    EXPECT_EQ(list.beacons[0].location, c.location) << c.name;
  }
}

TEST(BeaconList, SkipsAndCountsTheRowsBeyondTheBoundsOfAFrequencyOrAnOffset) {
  // TOP sits exactly on the limits 30000, 0 and 10000 and is kept, so those bounds are inclusive.
  // The five rows before it each break one bound and count in outOfBoundsRows alone.
  const BeaconList list = listOf(
      "KHz,ID,LSB,USB\n"
      "1e308,HUG,,\n"
      "30000.5,HF,,\n"
      "338,WID,1e308,\n"
      "338,NEG,,-400\n"
      "338,HIG,10001,\n"
      "30000,TOP,0,10000\n"
      "338,IRE,400,1020\n");
  ASSERT_EQ(list.beacons.size(), 2u);
  EXPECT_EQ(list.beacons[0].ident, "TOP");
  EXPECT_EQ(list.beacons[1].ident, "IRE");
  EXPECT_EQ(list.outOfBoundsRows, 5u);
  EXPECT_EQ(list.skippedRows, 0u);
}

TEST(BeaconList, RefusesAHeaderWithoutFrequencyOrIdent) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The fourth case has no header, so its first data row is taken for one and neither column is
  // found.
  const Case cases[] = {
      {"ID,Location\nDRE,Dresden",
       "no frequency column (KHz, Freq or Frequency) in the header row"},
      {"KHz,Location\n440,Dresden", "no ident column (ID, Ident or Call) in the header row"},
      {"Sec,Location\n8,Dresden",
       "no frequency column (KHz, Freq or Frequency) and no ident column (ID, Ident or Call) in "
       "the header row"},
      {"440,DRE,Dresden\n",
       "no frequency column (KHz, Freq or Frequency) and no ident column "
       "(ID, Ident or Call) in the header row"},
      {"# nothing but a comment\n", "no header row"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(readBeaconList(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(BeaconList, ReadsFromAStream) {
  std::istringstream in("KHz,ID\n440,DRE\n");
  std::string error;
  const std::optional<BeaconList> list = readBeaconList(in, &error);
  // Stops here on failure, since the lines below dereference the optional.
  ASSERT_TRUE(list) << error;
  ASSERT_EQ(list->beacons.size(), 1u);
  EXPECT_EQ(list->beacons[0].ident, "DRE");
}

}  // namespace
}  // namespace varnolt
