#include "driver/command_line_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "captured_output.h"
#include "fakes.h"
#include "platform/text_file.h"

namespace varnolt {
namespace {

Output solve(std::string_view heard) {
  SolveRequest request;
  request.heard = heard;
  testing::FakeTextFiles none;
  return capture(
      [&](std::FILE* out, std::FILE* err) { return solveMode(request, none, out, err); });
}

Output convert(std::string_view ident, bool colour = false) {
  return capture(
      [&](std::FILE* out, std::FILE* err) { return convertMode(ident, colour, out, err); });
}

std::size_t lineCount(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

TEST(SolveMode, ExitStatusTellsFoundNoneOrInvalid) {
  struct Case {
    const char* heard;
    int status;
    const char* out;
    std::size_t errLines;
  };
  const Case cases[] = {
      {"FA=", 0, "DRE\nDRT\nSRE\nSRT\n", 0},
      {"S", 0, "B=\nH=\nV=\nX=\n", 0},
      {"E E=", 1, "", 1},
      {"fa=", 2, "", 1},
      {"", 2, "", 1},
      {"F A+", 2, "", 1},
  };
  for (const Case& c : cases) {
    const Output run = solve(c.heard);
    EXPECT_EQ(run.status, c.status) << c.heard;
    EXPECT_EQ(run.out, c.out) << c.heard;
    EXPECT_EQ(lineCount(run.err), c.errLines) << c.heard << ": " << run.err;
  }
}

const std::string kBeaconList = std::string(VARNOLT_TEST_DATA_DIR) + "/beacons.csv";

Output solveWithBeacons(const std::string& heard, const std::optional<BeaconLookup>& beacons,
                        bool json = false) {
  const SolveRequest request{heard, beacons, json};
  SystemTextFiles disk;
  return capture(
      [&](std::FILE* out, std::FILE* err) { return solveMode(request, disk, out, err); });
}

TEST(SolveMode, IdentsTheListHoldsNearTheFrequencyComeFirstMarked) {
  struct Case {
    std::optional<Tuning> tuning;
    const char* out;
  };
  const Case cases[] = {
      {Tuning{440, 1},
       "DRE  440 kHz  Dresden, Klotzsche  DEU  JO61\n"
       "SRT  440.7 kHz  Šternberk  CZE  JO70\n"
       "DRT\n"
       "SRE\n"},
      {Tuning{440.6, 0.7},
       "SRT  440.7 kHz  Šternberk  CZE  JO70\n"
       "DRE  440 kHz  Dresden, Klotzsche  DEU  JO61\n"
       "DRT\n"
       "SRE\n"},
      {Tuning{100, 1}, "DRE\nDRT\nSRE\nSRT\n"},
      // Not tuned: every beacon of each ident, in the solver's order.
      {std::nullopt,
       "DRE  440 kHz  Dresden, Klotzsche  DEU  JO61\n"
       "     1234 kHz  Drevsjø  NOR  JP20\n"
       "DRT  325 kHz  Dartmouth  USA  EM12\n"
       "SRE  383 kHz  Saint-Renan \"Lann\"  FRA  IN88\n"
       "SRT  440.7 kHz  Šternberk  CZE  JO70\n"},
  };
  for (const Case& c : cases) {
    const Output run = solveWithBeacons("FA=", BeaconLookup{kBeaconList, c.tuning});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err,
              "varnolt: " + kBeaconList + ": 1 row skipped (no readable frequency and ident)\n");
  }
}

TEST(SolveMode, JsonGivesEachIdentItsBeacons) {
  const Output run = solveWithBeacons("FA=", BeaconLookup{kBeaconList, Tuning{440, 1}}, true);
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(lineCount(run.out), 1u);
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["heard"], "FA=");
  ASSERT_EQ(report["idents"].size(), 4u);
  EXPECT_EQ(report["idents"][0],
            nlohmann::json::parse(R"({"ident": "DRE", "beacons": [{"khz": 440, "ident": "DRE",
                "sec": 8, "lsb": 1020, "usb": 1020, "itu": "DEU", "gsq": "JO61",
                "location": "Dresden, Klotzsche", "pwr": "25"}]})"));
  EXPECT_EQ(report["idents"][1]["ident"], "SRT");
  EXPECT_FALSE(report["idents"][1]["beacons"][0].contains("pwr"));
  EXPECT_EQ(report["idents"][2], nlohmann::json::parse(R"({"ident": "DRT", "beacons": []})"));

  // Without a list there is nothing to mark: the idents alone, as --listen gives them.
  const Output plain = solveWithBeacons("FA=", std::nullopt, true);
  EXPECT_EQ(nlohmann::json::parse(plain.out),
            nlohmann::json::parse(R"({"heard": "FA=", "idents": ["DRE", "DRT", "SRE", "SRT"]})"));
  const Output none = solveWithBeacons("E E=", std::nullopt, true);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(nlohmann::json::parse(none.out)["idents"], nlohmann::json::array());
}

TEST(SolveMode, AListInLatin1OrWithControlsOrBeyondTheBoundsIsShownSafely) {
  // Windows-1252 (not UTF-8), an escape sequence in a name, and rows whose
  // frequency or offset is out of bounds.
  const std::string path = ::testing::TempDir() + "/latin1.csv";
  std::ofstream(path, std::ios::binary) << "KHz;ID;Location;ITU;LSB\n"
                                           "338;IRE;S\xF6"
                                           "derhamn;SWE;\n"
                                           "339;IRE;esc\033[31mred\x07;SWE;\n"
                                           "1e308;IRT;Nowhere;;\n"
                                           "340;NRE;Nowhere;;1e308\n";
  const std::string skipped =
      "varnolt: " + path +
      ": 2 rows skipped (KHz above 0 and up to 30000, LSB and USB 0 to 10000 Hz)\n";
  const Output text = solveWithBeacons("RA=", BeaconLookup{path, std::nullopt});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out,
            "IRE  338 kHz  Söderhamn  SWE\n"
            "     339 kHz  esc\\033[31mred\\a  SWE\n"
            "IRT\nNRE\nNRT\n");
  EXPECT_EQ(text.err, skipped);
  const Output json = solveWithBeacons("RA=", BeaconLookup{path, std::nullopt}, true);
  EXPECT_EQ(json.status, 0);
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["idents"][0]["beacons"][0]["location"], "Söderhamn");
  EXPECT_EQ(report["idents"][0]["beacons"][1]["location"], "esc\033[31mred\x07");
  EXPECT_EQ(report["idents"][1]["beacons"], nlohmann::json::array());
  EXPECT_EQ(json.err, skipped);
}

TEST(SolveMode, RefusesAListItCannotUse) {
  const std::string noColumns = ::testing::TempDir() + "/no_columns.csv";
  std::ofstream(noColumns) << "Freq kHz,Ident code\n440,DRE\n";
  const std::string cases[] = {noColumns, kBeaconList + ".missing", VARNOLT_TEST_DATA_DIR};
  for (const std::string& path : cases) {
    const Output run = solveWithBeacons("FA=", BeaconLookup{path, std::nullopt});
    EXPECT_EQ(run.status, 2) << path;
    EXPECT_EQ(run.out, "") << path;
    EXPECT_EQ(lineCount(run.err), 1u) << path << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with("varnolt: " + path + ": ")) << run.err;
  }
}

// The rows of a golden screen from the typed ident's echo up to the next
// prompt line: what the display of that ident looks like on the screen.
std::string displayRowsOf(const std::string& golden, const std::string& ident, int rows = -1) {
  std::ifstream in(std::string(VARNOLT_GOLDEN_DIR) + "/" + golden + ".txt");
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(in, line) && line != "colours";) {
    line = line.substr(0, line.rfind('|'));
    line.erase(line.find_last_not_of(' ') + 1);
    if (inside && (line.starts_with("Enter  NDB IDENT") || rows-- == 0)) break;
    if (inside) text += line + '\n';
    if (line == "? " + ident) inside = true;
  }
  return text;
}

TEST(ConvertMode, PrintsTheRowsTheScreenShows) {
  struct Case {
    const char* ident;
    const char* golden;
    int rows = -1;  // all up to the prompt
  };
  const Case cases[] = {
      {"KRT", "convert_krt"},                   // with the quiz hint
      {"X=", "convert_x_daid"},                 // DAID prefixes, markers and note
      {"A++B", "convert_a_join_join_b"},        // each trailer wraps to a row of its own
      {"E", "convert_e"},                       // three copies
      {"VUN  SIMA", "demonstration_typed", 2},  // the short form, without the introduction
  };
  for (const Case& c : cases) {
    const std::string expected = displayRowsOf(c.golden, c.ident, c.rows);
    ASSERT_FALSE(expected.empty()) << c.golden;
    const Output run = convert(c.ident);
    EXPECT_EQ(run.status, 0) << c.ident;
    EXPECT_EQ(run.out, expected) << c.ident;
    EXPECT_EQ(run.err, "") << c.ident;
  }
}

TEST(ConvertMode, ColoursAsTheScreenDoes) {
  const Output run = convert("X=", true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "    \x1b[1;37m___ _ _ ___    ____?____    ___ _ _ ___    ... .\x1b[0m\n"
            "\x1b[1;33m____   _ _ _   ____    ?    ____   _ _ _   ____... .\x1b[0m\n"
            "\n"
            "\x1b[1;33m(If you entered a suspected negative, the first and/or last dash may be a "
            "dot)\x1b[0m\n");
}

TEST(ConvertMode, RefusesWhatItCannotShow) {
  struct Case {
    std::string ident;
    int status;
    std::string err;  // empty: any one line
  };
  const Case cases[] = {
      {"Ab", 1, "Character 'b' not recognised!  (Please use upper case)\n"},
      {"a", 1, "Character 'a' not recognised!  (Please use upper case)\n"},
      {"K,T", 1, "Character ',' not recognised!  (Please use upper case)\n"},
      // Named whole, not by its first byte; a byte of no character as \xNN.
      {"A\xc3\xa9", 1, "Character '\xc3\xa9' not recognised!  (Please use upper case)\n"},
      {"A\xe2\x82\xac", 1, "Character '\xe2\x82\xac' not recognised!  (Please use upper case)\n"},
      {"A\xc4", 1, "Character '\\xC4' not recognised!  (Please use upper case)\n"},
      {"A\xc3"
       "B",
       1, "Character '\\xC3' not recognised!  (Please use upper case)\n"},
      {"A\t", 1, "Character '\\x09' not recognised!  (Please use upper case)\n"},
      {"", 2, ""},
      {std::string(256, 'E'), 2, ""},  // longer than the prompt reads
  };
  for (const Case& c : cases) {
    const Output run = convert(c.ident, true);
    EXPECT_EQ(run.status, c.status) << c.ident;
    EXPECT_EQ(run.out, "") << c.ident;
    if (c.err.empty()) {
      EXPECT_EQ(lineCount(run.err), 1u) << c.ident << ": " << run.err;
    } else {
      EXPECT_EQ(run.err, c.err) << c.ident;
    }
  }
}

// Whatever the prompt takes is printed whole, however many rows it needs.
TEST(ConvertMode, ShowsTheLongestIdentsWhole) {
  for (const std::string& ident : {std::string(40, '0'), std::string(255, 'E')}) {
    const Output run = convert(ident);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t marks = std::count(run.out.begin(), run.out.end(), '_');
    // Every character of the positive, and the whole negative of its gaps.
    EXPECT_GE(marks, ident[0] == '0' ? 40u * 15 : 255u) << run.out;
    EXPECT_TRUE(run.out.ends_with("... .\n\n")) << run.out;
  }
}

// A display of 21 rows still fits, although it scrolls past the rows the
// conversion started on: every row of it is printed.
TEST(ConvertMode, ShowsALongIdentWhole) {
  const Output run = convert(std::string(30, '0'));
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> rows;
  std::istringstream in(run.out);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 21u) << run.out;
  // The line does not fit behind its prefix, so the prefix has a row to itself.
  EXPECT_EQ(rows[0], "");
  EXPECT_TRUE(rows[1].starts_with("___ ___ ___ ___ ___   ___")) << rows[1];
  EXPECT_TRUE(rows[9].ends_with("    ?    ... .")) << rows[9];
  EXPECT_EQ(rows[10], "");
  EXPECT_TRUE(rows[11].starts_with("   _   _   _   _   ___")) << rows[11];
  EXPECT_TRUE(rows[19].ends_with("____?____... .")) << rows[19];
  EXPECT_EQ(rows[20], "");
}

struct RenderCase {
  RenderOptions options;
  int status;
  const char* requests;  // nullptr: no player may be opened
};

// The requests a render sends are the first play's, then the settings, then
// the repeats of one pass, as the interactive program sends them.
TEST(RenderMode, SendsTheFirstPlaysRequests) {
  // clang-format off
  const RenderCase cases[] = {
    {{"+E", 2, {}, {}},   0, "O4MN T150 L9 A P1 L9 A P1"},
    {{"-E", 1, {}, {}},   0, "O4MN T150 P19 L1 A1"},
    {{"-X=", 1, {}, {}},  0, "O4MN T150 P3 L9 A P19 L9 A P19 L9 A P3 L4 A P1 A"},
    {{"+E", 1, 100, 6},   0, "O4MN T150 O6 T100 L9 A P1"},
    {{"-E E", 1, {}, {}}, 2, nullptr},  // the negative of a blank cannot be played
    {{"+Eb", 1, {}, {}},  2, nullptr},
    {{"E", 1, {}, {}},    2, nullptr},
    {{"+E", 0, {}, {}},   2, nullptr},
    {{"+E", 1, 31, {}},   2, nullptr},
    {{"+E", 1, {}, -1},   2, nullptr},
  };
  // clang-format on
  for (const RenderCase& c : cases) {
    std::string joined;
    bool opened = false;
    const auto render = [&](const RenderJob& job) -> std::optional<std::string> {
      opened = true;
      const auto add = [&](std::string_view r) {
        joined += (joined.empty() ? "" : " ") + std::string(r);
      };
      for (const std::string& r : job.setup) add(r);
      for (int i = 0; i < job.repeats; ++i)
        for (std::string_view r : job.pass) add(r);
      return std::nullopt;
    };
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(renderMode(c.options, render, err), c.status) << c.options.keying;
    std::fclose(err);
    EXPECT_EQ(opened, c.requests != nullptr) << c.options.keying;
    if (c.requests != nullptr) {
      EXPECT_EQ(joined, c.requests) << c.options.keying;
    }
  }
}

// A render that fails is reported, with the program's prefix, as status 2.
TEST(RenderMode, ReportsAFailedRender) {
  const Output run = capture([](std::FILE*, std::FILE* err) {
    return renderMode(
        {"+E", 1, {}, {}}, [](const RenderJob&) { return std::string("disk full"); }, err);
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "varnolt: disk full\n");
}

}  // namespace
}  // namespace varnolt
