/*
 * Runs listenBandMode on samples held in memory and checks its exit status, both output streams
 * and the CSV log. A FakeIq handed over by each test's opener stands in for a recording, and
 * FakeTextFiles for the beacon list, while the log is a real temporary file. What the mode knows
 * of time and centre frequency comes from the file names in the options, so those names are part
 * of each test's input. The first two tests use silence; the last renders two beacons and listens
 * to them twice with the same log, as text and then as JSON.
 */
#include "listen_mode/band_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "band/synth/band_synth.h"
#include "captured_output.h"
#include "fakes.h"
#include "morse/morse_table.h"

namespace varnolt {
namespace {

// Serves a fixed vector of samples once, front to back; at_ is the only state that changes, so a
// second listening needs a new object. It reports no failure, and the facts and cut text are
// whatever the constructor was given.
class FakeIq final : public IqSource {
 public:
  FakeIq(std::vector<std::complex<float>> iq, double rate, IqRecordingFacts facts = {},
         std::string cut = {})
      : iq_(std::move(iq)), rate_(rate), facts_(facts), cut_(std::move(cut)) {}
  double sampleRate() const override { return rate_; }
  std::size_t read(std::span<std::complex<float>> out) override {
    // The count is 0 once at_ reaches the end, which is how a source says it is finished. Since
    // at_ never passes the size, the unsigned subtraction cannot wrap.
    const std::size_t count = std::min(out.size(), iq_.size() - at_);
    std::copy_n(iq_.begin() + static_cast<std::ptrdiff_t>(at_), count, out.begin());
    at_ += count;
    return count;
  }
  std::optional<double> totalSeconds() const override {
    return static_cast<double>(iq_.size()) / rate_;
  }
  std::optional<double> fractionRead() const override {
    return static_cast<double>(at_) / static_cast<double>(iq_.size());
  }
  IqRecordingFacts facts() const override { return facts_; }
  std::string failure() const override { return {}; }
  std::string cut() const override { return cut_; }

 private:
  std::vector<std::complex<float>> iq_;
  std::size_t at_ = 0;
  double rate_;
  IqRecordingFacts facts_;
  std::string cut_;
};

// mkstemp creates a file to get an unused name, and the file is removed again, so nothing exists
// at the returned path. The log needs that: its header is expected once, at the top of a file that
// starts out absent.
std::string tempPath(const std::string& suffix) {
  char pattern[] = "/tmp/varnolt-band-XXXXXX";
  const int fd = mkstemp(pattern);
  ::close(fd);
  ::unlink(pattern);
  return std::string(pattern) + suffix;
}

// Without a rate, rateHz stays empty, as when --rate is not given.
ListenOptions filesAt(const char* file, std::optional<double> rateHz = std::nullopt) {
  ListenOptions options;
  options.files = {file};
  options.rateHz = rateHz;
  return options;
}

TEST(ListenBandMode, WhatCannotBeKnownIsAskedForByItsOption) {
  const struct {
    const char* name;
    ListenOptions options;
    // Length of the silence: 20 s is above the 10 s minimum, so those cases can fail only for
    // their missing option, while 3 s at 8000 Hz (24000 samples) falls short of it.
    double seconds;
    const char* err;
  } cases[] = {
      {"raw without a rate", filesAt("night.cu8"), 20,
       "varnolt: night.cu8: the sample rate is not known: give it with --rate\n"},
      {"standard input without a format", filesAt("-", 96000), 20,
       "varnolt: -: the sample format is not known: give it with --format\n"},
      {"no centre", filesAt("night_IQ.wav"), 20,
       "varnolt: night_IQ.wav: the centre frequency is not known: give it with --centre-khz\n"},
      {"too short", filesAt("night_350kHz_IQ.wav"), 3,
       "varnolt: night_350kHz_IQ.wav: too short (3.0 s; at least 10 s is needed)\n"},
  };
  for (const auto& c : cases) {
    testing::FakeTextFiles noFiles;
    // The source says 8000 Hz whatever the options hold.
    const OpenIq open = [&](const IqFileRequest&, std::string*) {
      return std::make_unique<FakeIq>(
          std::vector<std::complex<float>>(static_cast<std::size_t>(c.seconds * 8000)), 8000);
    };
    const Output got = capture([&](std::FILE* out, std::FILE* err) {
      return listenBandMode(c.options, noFiles, open, out, err, 1);
    });
    // Each case must end with 2, nothing on standard output and exactly one line on the error
    // stream.
    EXPECT_EQ(got.status, 2) << c.name;
    EXPECT_EQ(got.out, "") << c.name;
    EXPECT_EQ(got.err, c.err) << c.name;
  }
}

// A name that would reach the terminal as an escape sequence is written as
// its C escape on the progress line and in the table alike.
TEST(ListenBandMode, EscapesTheFileNameOnEveryLine) {
  // The hex escape ends at "[", which is no hex digit, so the name holds a real ESC byte followed
  // by "[31m".
  ListenOptions options = filesAt("night\x1b[31m_350kHz_IQ.wav");
  // Gives the progress line a width to be drawn in, so that the name can be looked for there too.
  options.statusColumns = 80;
  testing::FakeTextFiles noFiles;
  const OpenIq open = [&](const IqFileRequest&, std::string*) {
    return std::make_unique<FakeIq>(std::vector<std::complex<float>>(60 * 8000), 8000);
  };
  const Output got = capture([&](std::FILE* out, std::FILE* err) {
    return listenBandMode(options, noFiles, open, out, err, 1);
  });
  EXPECT_EQ(got.status, 1);  // nothing keyed in silence
  // 480000 samples at 8000 Hz make the 60.0 s, and the name gives the centre.
  EXPECT_EQ(got.out, "night\\033[31m_350kHz_IQ.wav: 60.0 s at 350.000 kHz, 0 beacons\n");
  EXPECT_NE(got.err.find("0 beacons  night\\033[31m_350kHz_IQ.wav"), std::string::npos) << got.err;
  EXPECT_EQ(got.err.find("\x1b[31m"), std::string::npos) << got.err;
}

// Two beacons 0.5 kHz apart, the upper one listed; the log written twice.
TEST(ListenBandMode, ReportsEachBeaconByKhzAndLogsItOnceARun) {
  const MorseTable& table = builtInMorseTable();
  band::synth::BandBeacon a2a, a1a;
  a2a.keying.ident = "KRT";
  a2a.keying.wpm = 8;
  a2a.keying.gapSeconds = 3;
  // Offsets count from the 350 kHz centre in the file name, so 500 Hz puts KRT at 350.50 kHz and 0
  // Hz puts SRT at 350.00.
  a2a.offsetHz = 500;
  a2a.cnrDb = 25;
  // Copied once speed, gap and strength are set, so the two beacons differ only in ident, offset
  // and emission.
  a1a = a2a;
  a1a.keying.ident = "SRT";
  a1a.offsetHz = 0;
  a1a.a2a = false;
  const double rate = 16000;
  const std::vector<std::complex<float>> iq =
      band::synth::renderBand(table, rate, 30, {a2a, a1a}, 5);
  const std::string list = tempPath(".csv"), log = tempPath(".csv");
  // By standard Morse timing a dot at 8 WPM lasts 1.2 / 8 = 0.15 s, so KRT's 25 dots take 3.75 s
  // and the 3 s gap makes a cycle near 6.75 s. The listed 4.0 s therefore disagrees, while the
  // pitch of 1020 Hz agrees.
  const std::string listText = "KHz,ID,Location,Sec,LSB,USB\n350.5,KRT,Kirton,4.0,1020,1020\n";
  ListenOptions options;
  // The start time and the centre are read from this name; no option gives them.
  options.files = {"ndb_20261231_221500Z_350kHz_RF.wav"};
  options.beacons = BeaconLookup{list, std::nullopt};
  options.logPath = log;
  testing::FakeTextFiles noFiles{{list, listText}};
  const OpenIq open = [&](const IqFileRequest& request, std::string*) {
    EXPECT_FALSE(request.raw);
    return std::make_unique<FakeIq>(iq, rate, IqRecordingFacts{}, "");
  };
  // Both runs share one log path, so the second must add its rows without a second header.
  for (int run = 0; run < 2; ++run) {
    options.json = run == 1;
    const Output got = capture([&](std::FILE* out, std::FILE* err) {
      return listenBandMode(options, noFiles, open, out, err, 2);
    });
    EXPECT_EQ(got.status, 0) << got.err;
    if (run == 0) {
      std::istringstream lines(got.out);
      std::string line;
      std::getline(lines, line);
      EXPECT_EQ(line, "ndb_20261231_221500Z_350kHz_RF.wav: 30.0 s at 350.000 kHz, 2 beacons");
      std::getline(lines, line);  // the column heads
      std::getline(lines, line);
      EXPECT_TRUE(line.starts_with("    350.00  SRT    SRT      positive A1A")) << line;
      EXPECT_TRUE(line.ends_with("not listed")) << line;
      std::getline(lines, line);
      EXPECT_TRUE(line.starts_with("    350.50  KRT    KRT      positive A2A   1020  1020"))
          << line;
      EXPECT_TRUE(line.ends_with("350.5 kHz  Kirton")) << line;
      std::getline(lines, line);
      EXPECT_NE(line.find("cycle"), std::string::npos)
          << "the listed 4.0 s cycle is wrong: " << line;
    } else {
      const nlohmann::json report = nlohmann::json::parse(got.out);
      // Stops the test here on a wrong count, since indexing past the end of a const JSON array is
      // undefined.
      ASSERT_EQ(report["signals"].size(), 2U);
      const nlohmann::json& krt = report["signals"][1];
      EXPECT_EQ(krt["khz"], 350.5);
      EXPECT_EQ(krt["ident"], "KRT");
      EXPECT_EQ(krt["emission"], "A2A");
      EXPECT_EQ(krt["beacon"]["location"], "Kirton");
      EXPECT_EQ(krt["beacon"]["cycle_agrees"], false);
      EXPECT_EQ(krt["beacon"]["usb_agrees"], true);
      // Compared up to the minute only, because the seconds depend on when the first keying was
      // heard.
      EXPECT_EQ(krt["utc_start"].get<std::string>().substr(0, 17), "2026-12-31T22:15:");
      for (const char* key :
           {"pitch_hz", "wpm", "tempo", "polarity", "repeats", "snr_db", "keying", "heard",
            "idents", "confidence", "start_s", "end_s", "utc_end", "offset_hz"})
        EXPECT_TRUE(krt.contains(key)) << key;
    }
  }
  std::ifstream in(log);
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  // 1 + 2 x 2 = 5; the assertion also guards the indexing below.
  ASSERT_EQ(rows.size(), 5U);  // one header, two rows a run
  EXPECT_EQ(rows[0], "Date,Time,KHz,ID,Polarity,LSB,USB,Sec,SNR,First,Last,Location");
  // The two empty fields after the polarity are LSB and USB: an A1A beacon has no sidebands to
  // measure.
  EXPECT_TRUE(rows[1].starts_with("2026-12-31,22:15,350.00,SRT,positive,,,")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("2026-12-31,22:15,350.50,KRT,positive,1020,1020,")) << rows[2];
  EXPECT_TRUE(rows[2].ends_with(",Kirton")) << rows[2];
  std::remove(list.c_str());
  std::remove(log.c_str());
}

}  // namespace
}  // namespace varnolt
