/*
 * Runs the file and live listening modes from outside and compares exit status, stdout and stderr
 * with exact expected text. A test fills ListenOptions, gives FakeAudioInputs a function that
 * builds the source on opening, and calls the mode inside a captured run or, for the full disk,
 * with streams of its own. FakeSource supplies silence, enough for timing, endings and messages;
 * SamplesSource supplies rendered keying where an ident has to be read. The durations expected in
 * the reports follow from sample counts at 8 kHz.
 */
#include "listen_mode/listen_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "captured_output.h"
#include "console/seam.h"
#include "fakes.h"
#include "listen/synth/beacon_synth.h"
#include "morse/morse_table.h"

namespace varnolt {
namespace {

using testing::FakeAudioInputs;
using testing::FakeTextFiles;

// Silence at 8 kHz, in reads of at most `block` samples, then one of the ways
// a source ends: its end, a failure, or an exit request (live).
class FakeSource final : public AudioSource {
 public:
  // Decides what the read after the last sample does: kEnd returns 0 with failure() empty,
  // kFailure returns 0 with failure() filled, kExit throws ProgramExit{130} out of read().
  enum class End { kEnd, kFailure, kExit };
  // `samples` sets how much silence is delivered, `length` only what fractionRead() divides by.
  // Without a length the fraction is unknown, as for a live source.
  FakeSource(std::size_t samples, End end, std::optional<std::size_t> length = std::nullopt)
      : left_(samples), length_(length), end_(end) {}
  double sampleRate() const override { return 8000; }
  std::size_t read(std::span<float> mono) override {
    // The cap of 800 samples is a tenth of a second at 8 kHz, so 16000 samples take 20 reads when
    // the caller's buffer holds at least 800.
    const std::size_t count = std::min({mono.size(), left_, std::size_t{800}});
    std::fill_n(mono.begin(), count, 0.0F);
    left_ -= count;
    read_ += count;
    // Samples go out before the ending shows, so a source that fails still delivers its full
    // duration first.
    if (count > 0) return count;
    if (end_ == End::kExit) throw ProgramExit{130};
    // A return of 0 alone does not tell damage from a normal end, so the reason must be set before
    // returning.
    if (end_ == End::kFailure) failure_ = "the sound server went away (Connection terminated)";
    return 0;
  }
  std::optional<double> fractionRead() const override {
    if (!length_) return std::nullopt;
    return static_cast<double>(read_) / static_cast<double>(*length_);
  }
  std::string failure() const override { return failure_; }

 private:
  std::size_t left_;
  std::size_t read_ = 0;
  std::optional<std::size_t> length_;
  End end_;
  std::string failure_;
};

// Samples made beforehand, as a recording read whole.
class SamplesSource final : public AudioSource {
 public:
  // Takes its own copy of the samples, so an opener can build several sources from one rendered
  // vector.
  SamplesSource(std::vector<float> samples, double rate)
      : samples_(std::move(samples)), rate_(rate) {}
  double sampleRate() const override { return rate_; }
  std::size_t read(std::span<float> mono) override {
    // at_ stays at or below the size, so the unsigned subtraction cannot wrap; once they are equal
    // the count is 0, which marks the end.
    const std::size_t count = std::min(mono.size(), samples_.size() - at_);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at_), count, mono.begin());
    at_ += count;
    return count;
  }
  std::optional<double> fractionRead() const override {
    return static_cast<double>(at_) / static_cast<double>(samples_.size());
  }
  std::string failure() const override { return ""; }

 private:
  std::vector<float> samples_;
  double rate_;
  std::size_t at_ = 0;
};

// The DRE row fits the tuning of 440 and the rendered ident; the KRT row is there to stay out of
// the report.
constexpr char kBeaconList[] =
    "KHz,ID,Sec,LSB,USB,ITU,GSQ,Location\n"
    "440,DRE,8.0,1020,1020,DEU,JO61,Dresden\n"
    "312,KRT,8.0,400,400,GBR,IO81,Kinross\n";

// At 8 WPM a unit is 1.2 / 8 = 0.15 s and DRE takes 21 units, about 3.2 s, so 25 s leave room for
// repetitions.
TEST(ListenFilesMode, ARecordingAndItsBeaconListAreReadThroughTheSeamAndTheIdentIsMarked) {
  listen::synth::Recording recording;
  recording.seconds = 25;
  listen::synth::Beacon dre;
  dre.ident = "DRE";
  dre.wpm = 8;
  recording.beacons.push_back(dre);
  const std::vector<float> samples = listen::synth::render(readMorseTable(), recording);
  ListenOptions options;
  options.files = {"night/dre.wav"};
  options.beacons = BeaconLookup{"lists/ndb.csv", Tuning{440, 1}};
  FakeTextFiles texts{{"lists/ndb.csv", kBeaconList}};
  FakeAudioInputs recordings([&](const std::string&, std::string*) {
    return std::make_unique<SamplesSource>(samples, recording.sampleRate);
  });
  const Output got = capture([&](std::FILE* out, std::FILE* err) {
    return listenFilesMode(options, texts, recordings, out, err);
  });
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(recordings.opened, std::vector<std::string>{"night/dre.wav"});
  EXPECT_NE(got.out.find("DRE  440 kHz  Dresden  DEU  JO61"), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("KRT"), std::string::npos) << got.out;
}

TEST(ListenFilesMode, ABeaconListThatCannotBeReadEndsTheRunBeforeAnyRecordingIsOpened) {
  ListenOptions options;
  options.files = {"dre.wav"};
  options.beacons = BeaconLookup{"missing.csv", std::nullopt};
  FakeTextFiles texts;
  FakeAudioInputs recordings([](const std::string&, std::string*) {
    // This source would open without trouble, so the empty `opened` list shows that the opener was
    // not called at all.
    return std::make_unique<FakeSource>(8000, FakeSource::End::kEnd);
  });
  const Output got = capture([&](std::FILE* out, std::FILE* err) {
    return listenFilesMode(options, texts, recordings, out, err);
  });
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "varnolt: missing.csv: No such file or directory\n");
  EXPECT_TRUE(recordings.opened.empty());
}

// The 16000 samples before the failure are 2.0 s: that much is summarised on stdout, while the
// damage goes to stderr and decides the status.
TEST(ListenFilesMode, ADamagedRecordingIsReportedUpToTheDamageAndCountsAsUnreadable) {
  ListenOptions options;
  FakeTextFiles noFiles;
  options.files = {"cut.flac"};
  FakeAudioInputs open([](const std::string&, std::string*) {
    return std::make_unique<FakeSource>(16000, FakeSource::End::kFailure);
  });
  const Output got = capture([&](std::FILE* out, std::FILE* err) {
    return listenFilesMode(options, noFiles, open, out, err);
  });
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.out, "cut.flac: 2.0 s, no tone\n");
  EXPECT_EQ(got.err,
            "varnolt: cut.flac: damaged after 2.0 s (the sound server went away (Connection "
            "terminated))\n");
}

// A raw escape byte in a name would act on the terminal, and a raw newline would split a one-line
// message in two.
TEST(ListenFilesMode, ANameIsPrintedWithItsControlCharactersEscaped) {
  struct Case {
    const char* name;
    bool opens;
    bool json;
    const char* out;
    const char* err;
  };
  // A doubled backslash here is one in the output: the single escape byte comes out as the four
  // characters \033.
  const Case cases[] = {
      {"esc\033[31mred.wav", true, false, "esc\\033[31mred.wav: 1.0 s, no tone\n", ""},
      {"two\nlines.wav", false, false, "", "varnolt: two\\nlines.wav: No such file or directory\n"},
      // JSON escapes them itself; the line on stderr is text.
      {"esc\033[31mred.wav", true, true,
       "{\"file\":\"esc\\u001b[31mred.wav\",\"seconds\":1.0,\"signals\":[]}\n",
       "varnolt: esc\\033[31mred.wav: 1.0 s, no tone\n"},
  };
  for (const Case& c : cases) {
    ListenOptions options;
    options.files = {c.name};
    options.json = c.json;
    FakeTextFiles noFiles;
    // The return type is written out because nullptr and a pointer to FakeSource would not deduce
    // to one type.
    FakeAudioInputs open([&](const std::string&, std::string* why) -> std::unique_ptr<AudioSource> {
      *why = "No such file or directory";
      // The reason is filled in even when the source opens, so success has to be told by the
      // returned pointer and not by an empty reason.
      if (!c.opens) return nullptr;
      return std::make_unique<FakeSource>(8000, FakeSource::End::kEnd);
    });
    const Output got = capture([&](std::FILE* out, std::FILE* err) {
      return listenFilesMode(options, noFiles, open, out, err);
    });
    EXPECT_EQ(got.out, c.out) << c.name;
    EXPECT_EQ(got.err, c.err) << c.name;
  }
}

TEST(ListenFilesMode, StopsAtTheFirstReportThatCannotBeWritten) {
  for (const bool json : {false, true}) {
    ListenOptions options;
    options.files = {"a.wav", "b.wav", "c.wav"};
    options.json = json;
    int opened = 0;
    FakeTextFiles noFiles;
    FakeAudioInputs open([&](const std::string&, std::string*) {
      ++opened;
      return std::make_unique<FakeSource>(8000, FakeSource::End::kEnd);
    });
    // /dev/full opens normally and fails writes with ENOSPC. A short report stays in the stdio
    // buffer until it is flushed, so the mode has to flush and check after a report to notice
    // before opening the next recording.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(listenFilesMode(options, noFiles, open, full, err), 2) << json;
    std::fclose(full);
    EXPECT_EQ(opened, 1) << json;
    const std::string said = readBack(err);
    // Only the end is compared, since with JSON on stdout stderr can also carry the text summary.
    EXPECT_TRUE(
        said.ends_with("varnolt: cannot write to standard output (No space left on device)\n"))
        << said;
  }
}

TEST(ListenFilesMode, TheProgressLineIsRedrawnInPlaceAndClearedBeforeTheReport) {
  ListenOptions options;
  FakeTextFiles noFiles;
  options.files = {"night.wav"};
  options.statusColumns = 12;  // "100%  night.wav" does not fit: cut
  FakeAudioInputs open([](const std::string&, std::string*) {
    // The length equals the samples delivered, so the 20 reads step the fraction by 800 / 16000,
    // from 5% to 100%.
    return std::make_unique<FakeSource>(16000, FakeSource::End::kEnd, 16000);
  });
  const Output got = capture([&](std::FILE* out, std::FILE* err) {
    return listenFilesMode(options, noFiles, open, out, err);
  });
  EXPECT_EQ(got.status, 1);
  // The percent is padded to three digits and the text cut to 11 characters, one less than the 12
  // columns. The closing sequence erases what an earlier, longer line left behind.
  EXPECT_NE(got.err.find("\r  5%  night\x1b[K"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find("\r100%  night\x1b[K"), std::string::npos) << got.err;
  // The 20 drawings and this final clearing make the 21 carriage returns counted below.
  EXPECT_TRUE(got.err.ends_with("\r\x1b[K")) << got.err;
  // Each percent once: 800 samples a read, 20 reads.
  EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\r'), 21) << got.err;
}

// Both endings come after 24000 samples, so the same 3.0 s summary is expected on stdout and only
// status and stderr differ.
TEST(ListenLiveMode, EndsWithTheSummaryOnAnExitRequestOrWithTheNoticeWhenTheServerGoes) {
  struct Case {
    const char* name;
    FakeSource::End end;
    int status;
    const char* err;
  };
  // 130 is the usual shell status for an interrupt, 128 + 2, and arrives through the ProgramExit
  // thrown by read().
  const Case cases[] = {
      {"Ctrl-C", FakeSource::End::kExit, 130, ""},
      {"server gone", FakeSource::End::kFailure, 2,
       "varnolt: Sound is off: the sound server went away (Connection terminated)\n"},
  };
  for (const Case& c : cases) {
    ListenOptions options;
    FakeTextFiles noFiles;
    options.source = "receiver.monitor";
    FakeAudioInputs open([&](const std::string& name, std::string*) {
      EXPECT_EQ(name, "receiver.monitor");
      return std::make_unique<FakeSource>(24000, c.end);
    });
    const Output got = capture([&](std::FILE* out, std::FILE* err) {
      return listenLiveMode(options, noFiles, open, out, err);
    });
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(got.out, "receiver.monitor: 3.0 s, no tone\n") << c.name;
    EXPECT_EQ(got.err, c.err) << c.name;
  }
}

TEST(ListenLiveMode, NoSourceGivesTheOneLineNoticeAndAnExitWhileOpeningItsStatus) {
  ListenOptions options;
  FakeTextFiles noFiles;
  FakeAudioInputs none([](const std::string&, std::string* why) {
    *why = "no sound server (Connection refused)";
    // A typed empty pointer, not nullptr, so that the lambda's deduced return type is one the
    // opener can use.
    return std::unique_ptr<AudioSource>();
  });
  Output got = capture([&](std::FILE* out, std::FILE* err) {
    return listenLiveMode(options, noFiles, none, out, err);
  });
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "varnolt: Sound is off: no sound server (Connection refused)\n");

  FakeAudioInputs interrupted([](const std::string&, std::string*) -> std::unique_ptr<AudioSource> {
    // Thrown before there is a source, so the status, 128 + 15 for a termination request, comes
    // back with no summary on stdout.
    throw ProgramExit{143};
  });
  got = capture([&](std::FILE* out, std::FILE* err) {
    return listenLiveMode(options, noFiles, interrupted, out, err);
  });
  EXPECT_EQ(got.status, 143);
  EXPECT_EQ(got.out, "");
}

// No source is set in the options, so the summary calls it "default source"; the key is "source"
// where a recording has "file".
TEST(ListenLiveMode, TheJsonSummaryNamesTheSource) {
  ListenOptions options;
  FakeTextFiles noFiles;
  options.json = true;
  FakeAudioInputs open([](const std::string&, std::string*) {
    return std::make_unique<FakeSource>(8000, FakeSource::End::kExit);
  });
  const Output got = capture([&](std::FILE* out, std::FILE* err) {
    return listenLiveMode(options, noFiles, open, out, err);
  });
  EXPECT_EQ(got.status, 130);
  EXPECT_EQ(got.out, "{\"source\":\"default source\",\"seconds\":1.0,\"signals\":[]}\n");
}

}  // namespace
}  // namespace varnolt
