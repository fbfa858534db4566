// The WAV sink when the file stops taking samples: the header always gives
// what the file holds, and a recording ends at what a WAV file can hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/sink.h"

namespace varnolt {
namespace {

struct Sizes {
  uint64_t file = 0;
  uint32_t riff = 0;
  uint32_t data = 0;
};

Sizes sizesOf(const std::string& path) {
  Sizes sizes;
  sizes.file = std::filesystem::file_size(path);
  std::array<unsigned char, 44> h{};
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, h.data(), h.size(), 0), 44);
  ::close(fd);
  const auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | h[at + 3] << 24);
  };
  sizes.riff = le32(4);
  sizes.data = le32(40);
  return sizes;
}

class WavSinkTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path); }
  std::string path = (std::filesystem::temp_directory_path() /
                      ("varnolt_wav_sink_" + std::to_string(getpid()) + ".wav"))
                         .string();
};

// Past what the size fields can give, what fits is kept and the write fails
// (the file is sparse: nothing before the end is written).
TEST_F(WavSinkTest, EndsTheRecordingAtWhatAWavFileCanHold) {
  std::string why;
  const std::unique_ptr<Sink> sink = openWavSink(path, &why);
  ASSERT_TRUE(sink) << why;
  const std::vector<int16_t> frames(100, 1000);
  EXPECT_FALSE(sink->write(kMaxWavDataBytes / 2 - 10, frames, &why));
  EXPECT_NE(why.find("4 GiB"), std::string::npos) << why;
  sink->close(kMaxWavDataBytes / 2 + 90);
  const Sizes sizes = sizesOf(path);
  EXPECT_EQ(sizes.data, kMaxWavDataBytes);
  EXPECT_EQ(sizes.riff, 36 + sizes.data);
  EXPECT_EQ(sizes.file, 44 + uint64_t{sizes.data});
}

// A write that the file takes only in part (a full disk; here a file size
// limit) fails, and nothing it wrote lies past the size the header gives.
TEST_F(WavSinkTest, KeepsTheHeaderTrueWhenAWriteFails) {
  std::string why;
  const std::unique_ptr<Sink> sink = openWavSink(path, &why);
  ASSERT_TRUE(sink) << why;
  const std::vector<int16_t> frames(4800, 1000);
  ASSERT_TRUE(sink->write(0, frames, &why)) << why;

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 44 + 4800 * 2 + 3000;  // part of the next write
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool written = sink->write(4800, frames, &why);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
  Sizes sizes = sizesOf(path);
  EXPECT_EQ(sizes.file, 44 + uint64_t{sizes.data});
  EXPECT_EQ(sizes.data, 4800u * 2);
  sink->close(9600);
  sizes = sizesOf(path);
  EXPECT_EQ(sizes.file, 44 + uint64_t{sizes.data});
  EXPECT_EQ(sizes.riff, 36 + sizes.data);
}

}  // namespace
}  // namespace varnolt
