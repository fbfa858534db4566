/*
 * Writes small recordings to temporary files, opens them with openIqFile and compares samples,
 * facts and messages with values worked out by hand. The tests cover the raw formats whole and cut
 * short, a WAV with an auxi chunk made through libsndfile, and the refusals. TempFile supplies the
 * paths and removes the files, and readAll drains a source as a caller would.
 */
#include "platform/iq_file/iq_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace varnolt {
namespace {

class TempFile {
 public:
  explicit TempFile(const std::string& suffix) {
    char pattern[] = "/tmp/varnolt-iq-XXXXXX";
    // Only the unique name is wanted: the file is removed again and the suffix added, so nothing
    // exists at path_ until a test writes there.
    const int fd = mkstemp(pattern);
    ::close(fd);
    ::unlink(pattern);
    path_ = std::string(pattern) + suffix;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  // The stream is a temporary, flushed and closed at the end of this statement, so the bytes are
  // in the file before it is opened for reading.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::complex<float>> readAll(IqSource& source) {
  std::vector<std::complex<float>> all, block(1000);
  // A count of 0 ends the loop; only the first `got` entries of the block are new.
  for (std::size_t got; (got = source.read(block)) > 0;)
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  return all;
}

std::vector<unsigned char> bytesOf(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Two pointers in braces choose the vector's range constructor, which copies the bytes between
  // them.
  return {p, p + size};
}

TEST(IqFile, ReadsEachRawFormatAndACutOne) {
  const std::int16_t s16[] = {16384, -16384, 0, 32767};
  const float f32[] = {0.5F, -0.5F, 0.0F, 1.0F};
  const struct {
    const char* name;
    RawIqFormat format;
    std::vector<unsigned char> bytes;
    std::size_t frames;
    bool cut;
  } cases[] = {
      {"cu8", RawIqFormat::kCu8, {191, 64, 128, 255}, 2, false},
      {"cu8 cut", RawIqFormat::kCu8, {191, 64, 128}, 1, true},
      {"cs16", RawIqFormat::kCs16, bytesOf(s16, sizeof s16), 2, false},
      {"cf32", RawIqFormat::kCf32, bytesOf(f32, sizeof f32), 2, false},
      {"cf32 cut", RawIqFormat::kCf32, bytesOf(f32, sizeof f32 - 3), 1, true},
  };
  for (const auto& c : cases) {
    TempFile file(".raw");
    writeBytes(file.path(), c.bytes);
    std::string why;
    const std::unique_ptr<IqSource> source = openIqFile({file.path(), c.format, 48000}, &why);
    ASSERT_TRUE(source) << c.name << ": " << why;
    const std::vector<std::complex<float>> iq = readAll(*source);
    ASSERT_EQ(iq.size(), c.frames) << c.name;
    EXPECT_NEAR(iq[0].real(), 0.5, 0.01) << c.name;
    EXPECT_NEAR(iq[0].imag(), -0.5, 0.01) << c.name;
    // The cut cases have no second frame to look at.
    if (c.frames > 1) {
      EXPECT_NEAR(iq[1].imag(), 1.0, 0.01) << c.name;
    }
    EXPECT_EQ(!source->cut().empty(), c.cut) << c.name;
    // The unfinished frame does not count towards the length.
    EXPECT_NEAR(*source->totalSeconds(), static_cast<double>(c.frames) / 48000, 1e-9) << c.name;
  }
}

TEST(IqFile, ReadsAWavAndWhatItsAuxiChunkSays) {
  TempFile file("_IQ.wav");
  SF_INFO info{};
  info.samplerate = 96000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.path().c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr);
  // 2026-12-31 22:15:30 UTC, 350 kHz.
  std::uint16_t auxi[20] = {2026, 12, 4, 31, 22, 15, 30, 0};
  const std::uint32_t centre = 350000;
  // Element 16 is byte 32, just after the two 16-byte times. The stop time stays zero, as the
  // reader takes nothing from it.
  std::memcpy(&auxi[16], &centre, 4);
  SF_CHUNK_INFO chunk{};
  std::strcpy(chunk.id, "auxi");
  chunk.id_size = 4;
  chunk.data = auxi;
  chunk.datalen = sizeof auxi;
  // The chunk has to be set before any frame is written.
  ASSERT_EQ(sf_set_chunk(out, &chunk), SF_ERR_NO_ERROR);
  const short frames[] = {16384, -16384, 0, 8192};
  sf_writef_short(out, frames, 2);
  // Closing completes the header, so it must come before the file is opened again.
  sf_close(out);

  std::string why;
  const std::unique_ptr<IqSource> source = openIqFile({file.path(), std::nullopt, 0}, &why);
  ASSERT_TRUE(source) << why;
  EXPECT_EQ(source->sampleRate(), 96000);
  ASSERT_TRUE(source->facts().centreHz);
  EXPECT_EQ(*source->facts().centreHz, 350000);
  ASSERT_TRUE(source->facts().startUtc);
  // 31 December 2026 is day 20818, and 22:15:30 is second 80130: 20818 * 86400 + 80130.
  EXPECT_EQ(*source->facts().startUtc, 1798755330);
  const std::vector<std::complex<float>> iq = readAll(*source);
  ASSERT_EQ(iq.size(), 2U);
  EXPECT_NEAR(iq[0].imag(), -0.5, 1e-3);
  EXPECT_NEAR(iq[1].imag(), 0.25, 1e-3);
}

// Each case gets past the checks that come before its own: the cu8 file exists and has bytes, so
// that only its rate of 0 is wrong. Whole messages are compared, which fixes their wording.
TEST(IqFile, RefusesWhatIsNotIq) {
  TempFile mono("_IQ.wav"), raw(".cu8"), empty(".cs16");
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(mono.path().c_str(), SFM_WRITE, &info);
  const short frames[] = {1, 2};
  sf_writef_short(out, frames, 2);
  sf_close(out);
  writeBytes(raw.path(), {1, 2, 3, 4});
  writeBytes(empty.path(), {});
  const struct {
    IqFileRequest request;
    const char* why;
  } cases[] = {
      {{mono.path(), std::nullopt, 0}, "it has 1 channel; I/Q needs two (I, then Q)"},
      {{raw.path(), RawIqFormat::kCu8, 0}, "a sample rate of 8 kHz to 2.4 MHz is needed (--rate)"},
      {{empty.path(), RawIqFormat::kCs16, 48000}, "it is empty"},
      {{"/nonexistent/x.cu8", RawIqFormat::kCu8, 48000}, "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(openIqFile(c.request, &why)) << c.why;
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace varnolt
