/*
 * Writes recordings to disk, through libsndfile or as hand-built bytes, and checks what the audio
 * file reader makes of them. Expected samples come from a formula of frame and channel, so the
 * mixed-down value can be worked out again for a given frame. An accepted recording is drained
 * until a read gives nothing, and the reason for its end is looked at after that. A refused one is
 * checked by its null source and the text left in `why`. The damage tests write a good FLAC, load
 * its bytes, spoil them and write them back before opening.
 */
#include "platform/audio_file/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace varnolt {
namespace {

// A file in the test's own temporary directory, removed afterwards.
class TempFile {
 public:
  explicit TempFile(const std::string& suffix) {
    char pattern[] = "/tmp/varnolt-audio-XXXXXX";
    const int fd = mkstemp(pattern);
    ::close(fd);
    ::unlink(pattern);
    // mkstemp wants the X's at the end of its template and fills them in place, so the suffix can
    // only join afterwards. The file it made is already unlinked: a test has to write one at
    // path() before opening it.
    path_ = std::string(pattern) + suffix;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Channel c of frame i: a different slow ramp in each channel, so a wrong
// mixdown or a dropped block shows.
float sampleAt(std::size_t i, int c) {
  // Half of full scale, so the integer formats hold it without clipping. At frame 1000 channel 0
  // gives 0.5 * sin(1) = 0.4207 and channel 1 gives 0.5 * sin(2) = 0.4546; their mix is 0.4377.
  return static_cast<float>(0.5 * std::sin(0.001 * static_cast<double>(i) * (c + 1)));
}

float mixAt(std::size_t i, int channels) {
  // Adds floats in channel order and divides once, as the reader does. The float WAV case, with
  // its tolerance of 0, depends on both rounding alike.
  float sum = 0;
  for (int c = 0; c < channels; ++c) sum += sampleAt(i, c);
  return sum / static_cast<float>(channels);
}

void writeFile(const std::string& path, int format, int rate, int channels, std::size_t frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT_NE returns from the function it stands in, which is why this helper must be void.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> interleaved(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      interleaved[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          sampleAt(i, c);
  // sf_writef_float counts frames, not single samples: the buffer holds frames * channels floats.
  EXPECT_EQ(sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames)),
            static_cast<sf_count_t>(frames));
  // Closing completes the header and the data, so it has to come before the file is opened for
  // reading.
  sf_close(file);
}

std::vector<float> readAll(AudioSource& source, std::size_t blockSize = 10000) {
  std::vector<float> all;
  std::vector<float> block(blockSize);
  // A read gives 0 both at the end and on damage; the caller tells them apart by failure(). The
  // source drops its file at that point, so it can be drained once.
  for (std::size_t n; (n = source.read(block)) > 0;)
    all.insert(all.end(), block.begin(), block.begin() + n);
  return all;
}

TEST(AudioFile, ReadsEveryFormatMixedDownToOneChannel) {
  struct Case {
    const char* name;
    const char* suffix;
    int format;
    int rate;
    int channels;
    // The largest error allowed against mixAt. A 16-bit step is 1/32768, about 3e-5, and so fits
    // in 1e-4; a 24-bit step of about 1.2e-7 fits in 1e-6. Vorbis is lossy and needs far more
    // room.
    float tolerance;
  };
  // The rates include 8000 and 192000, the two limits themselves, which must still be accepted.
  const Case cases[] = {
      {"16-bit WAV", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1e-4F},
      {"24-bit WAV", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 1e-6F},
      {"32-bit WAV", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 48000, 3, 1e-6F},
      {"float WAV", ".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 2, 0},
      {"extensible WAV", ".wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 192000, 6, 1e-6F},
      {"FLAC", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 96000, 2, 1e-4F},
      {"Ogg Vorbis", ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2, 0.05F},
  };
  constexpr std::size_t kFrames = 150000;  // more than one block of the reader
  for (const Case& c : cases) {
    TempFile file(c.suffix);
    writeFile(file.path(), c.format, c.rate, c.channels, kFrames);
    std::string why;
    const std::unique_ptr<AudioSource> source = openAudioFile(file.path(), &why);
    ASSERT_NE(source, nullptr) << c.name << ": " << why;
    EXPECT_EQ(source->sampleRate(), c.rate) << c.name;
    // fractionRead() gives an optional, and an empty one does not equal 0.0, so this also checks
    // that the length is known from the start.
    EXPECT_EQ(source->fractionRead(), 0.0) << c.name;
    const std::vector<float> mono = readAll(*source);
    // Has to stop the test on a mismatch, because the loop below indexes `mono` up to kFrames.
    ASSERT_EQ(mono.size(), kFrames) << c.name;
    float worst = 0;
    for (std::size_t i = 0; i < kFrames; ++i)
      worst = std::max(worst, std::fabs(mono[i] - mixAt(i, c.channels)));
    EXPECT_LE(worst, c.tolerance) << c.name;
    EXPECT_EQ(source->fractionRead(), 1.0) << c.name;
    EXPECT_EQ(source->failure(), "") << c.name;
  }
}

TEST(AudioFile, ABlockIsBoundedWhateverTheCallerAsksFor) {
  TempFile file(".wav");
  writeFile(file.path(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 8, 200000);
  std::string why;
  const std::unique_ptr<AudioSource> source = openAudioFile(file.path(), &why);
  ASSERT_NE(source, nullptr) << why;
  // Room for 1048576 frames, while the reader's buffer of 65536 samples holds 65536 / 8 = 8192
  // frames of eight channels. The file has 200000, so its end is not what limits the read.
  std::vector<float> huge(1 << 20);
  const std::size_t first = source->read(huge);
  EXPECT_GT(first, 0u);
  EXPECT_LE(first * 8, 64u * 1024u);
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// this returns. Whatever the file held before is replaced.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The fields of a WAV format chunk that say how the samples are laid out.
struct SampleLayout {
  std::uint16_t tag = 1;  // PCM
  std::uint16_t channels = 1;
  // Bytes in one frame over all channels: 1 channel * 16 bits / 8 = 2. Nothing derives it from the
  // other fields, so that a test can make them contradict each other.
  std::uint16_t blockAlign = 2;
  std::uint16_t bits = 16;
};

// A WAV header for `dataBytes` of samples at `rate`, 16-bit mono unless told,
// with `before` (whole chunks) between the RIFF header and the format chunk.
std::string wavHeader(std::uint32_t rate, std::uint32_t dataBytes, SampleLayout layout = {},
                      const std::string& before = "") {
  std::string header;
  // Lowest byte first, as RIFF requires on a host of either byte order: 8000 is 0x1F40 and becomes
  // 40 1F 00 00.
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header += static_cast<char>(v >> (8 * i));
  };
  auto put16 = [&](std::uint16_t v) {
    header += static_cast<char>(v);
    header += static_cast<char>(v >> 8);
  };
  header += "RIFF";
  // The size of what follows this field: 4 for "WAVE", 8 + 16 for the format chunk and 8 for the
  // data chunk's head make 36, then the extra chunks and the samples.
  put32(static_cast<std::uint32_t>(36 + before.size()) + dataBytes);
  header += "WAVE" + before + "fmt ";
  put32(16);
  put16(layout.tag);
  put16(layout.channels);
  put32(rate);
  put32(rate * layout.blockAlign);
  put16(layout.blockAlign);
  put16(layout.bits);
  header += "data";
  // Only the promise of the samples: the caller appends them, and may append fewer.
  put32(dataBytes);
  return header;
}

TEST(AudioFile, RefusesWhatIsNotARecordingItCanRead) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;  // the start of the reason
  };
  // 44 bytes long. The case cut to 30 keeps 10 of the 16 bytes in the format chunk's body.
  const std::string header = wavHeader(8000, 1000);
  const Case cases[] = {
      {"empty", "", "it is empty"},
      {"truncated header", header.substr(0, 30), "not a sound recording (libsndfile: "},
      {"text", "Dear listener,\nthank you for your report.\n", "not a sound recording"},
      {"rate too low", wavHeader(4000, 8) + std::string(8, '\0'), "its sample rate is 4000 Hz"},
      {"rate too high", wavHeader(384000, 8) + std::string(8, '\0'),
       "its sample rate is 384000 Hz"},
  };
  for (const Case& c : cases) {
    TempFile file(".wav");
    writeBytes(file.path(), c.bytes);
    std::string why;
    EXPECT_EQ(openAudioFile(file.path(), &why), nullptr) << c.name;
    // Looks at position 0 alone, so it tests how the reason starts; what follows may be
    // libsndfile's own wording.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.name << ": " << why;
  }
  std::string why;
  EXPECT_EQ(openAudioFile("/nonexistent/recording.wav", &why), nullptr);
  EXPECT_EQ(why, "No such file or directory");
  // A directory can be opened for reading, so the refusal comes from the check of its type after
  // open() has succeeded.
  EXPECT_EQ(openAudioFile("/tmp", &why), nullptr);
  EXPECT_EQ(why, "it is a directory");
}

TEST(AudioFile, RefusesAWavHeaderThatLibsndfileWouldReadOnlyByGuessing) {
  struct Case {
    const char* name;
    SampleLayout layout;
    std::string before;
    const char* why;  // nothing: read
  };
  // An odd-sized chunk before the format, padded to an even length.
  const std::string junk = std::string("JUNK\x03\0\0\0", 8) + "abc" + std::string(1, '\0');
  // The layout's numbers are tag, channels, bytes a frame and bits. {1, 2, 2, 16} claims 2 bytes
  // where 2 channels * 16 bits / 8 need 4.
  const Case cases[] = {
      {"7 bits in a byte",
       {1, 1, 1, 7},
       "",
       "its WAV header says 7 bits a sample (8, 16, 24 or 32 bits can be read)"},
      {"12 bits in two bytes",
       {1, 1, 2, 12},
       "",
       "its WAV header says 12 bits a sample (8, 16, 24 or 32 bits can be read)"},
      {"16 bits in 3 bytes",
       {1, 1, 3, 16},
       "",
       "its WAV header says 3 bytes a frame for 1 channel of 16 bits (2 would fit)"},
      {"stereo in a mono frame",
       {1, 2, 2, 16},
       "",
       "its WAV header says 2 bytes a frame for 2 channels of 16 bits (4 would fit)"},
      {"64-bit float in 4 bytes",
       {3, 1, 4, 64},
       "",
       "its WAV header says 4 bytes a frame for 1 channel of 64 bits (8 would fit)"},
      {"16-bit mu-law",
       {7, 1, 2, 16},
       "",
       "its WAV header says 16 bits a sample (8 bits can be read)"},
      {"behind a chunk",
       {1, 1, 1, 7},
       junk,
       "its WAV header says 7 bits a sample (8, 16, 24 or 32 bits can be read)"},
      {"8 bits", {1, 1, 1, 8}, junk, nullptr},
      {"float", {3, 2, 8, 32}, "", nullptr},
  };
  for (const Case& c : cases) {
    TempFile file(".wav");
    // 4800 divides evenly by each frame size in the table, so no part of a frame is left over:
    // 4800 frames at 1 byte, 600 at 8.
    writeBytes(file.path(), wavHeader(8000, 4800, c.layout, c.before) + std::string(4800, '\x40'));
    std::string why;
    const std::unique_ptr<AudioSource> source = openAudioFile(file.path(), &why);
    if (!c.why) {
      ASSERT_NE(source, nullptr) << c.name << ": " << why;
      EXPECT_EQ(readAll(*source).size(), 4800u / c.layout.blockAlign) << c.name;
      continue;
    }
    EXPECT_EQ(source, nullptr) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

// Bytes of `text` from `at` on flipped.
void flipBytes(std::string& text, std::size_t at, std::size_t count) {
  // Inverting is sure to change each byte, which writing a fixed value would not be. The range
  // must lie within `text`.
  for (std::size_t i = at; i < at + count; ++i) text[i] = static_cast<char>(~text[i]);
}

std::string fileBytes(const std::string& path) {
  // Stream buffer iterators take the bytes raw; formatted reading would skip those that look like
  // blanks.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AudioFile, ADamagedRecordingEndsWhereTheDamageIsAndSaysWhy) {
  struct Case {
    const char* name;
    const char* suffix;
    int format;
    std::function<void(std::string&)> damage;
    bool whole;  // every frame there is read
    const char* why;
  };
  const Case cases[] = {
      {"FLAC, 200 bytes flipped", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       [](std::string& bytes) { flipBytes(bytes, bytes.size() / 2, 200); }, false,
       "Error : flac decoder lost sync"},
      {"FLAC, cut", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       [](std::string& bytes) { bytes.resize(bytes.size() / 2); }, false,
       "Error : flac decoder lost sync"},
      // STREAMINFO's 36-bit sample count (from byte 21 on) doubled: the frames
      // decode cleanly and end early.
      {"FLAC, promising more", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       [](std::string& bytes) {
         // The low four bits of byte 21 are the count's top bits. The bytes after it go through
         // unsigned char, or one above 0x7F would be sign-extended and spoil the sum.
         std::uint64_t total = static_cast<std::uint64_t>(bytes[21] & 0x0F) << 32;
         for (int i = 22; i < 26; ++i)
           total |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i]))
                    << (8 * (25 - i));
         // 120000 frames become 240000, which at 8000 Hz is the 30.0 s of the expected message.
         // Bytes 22 to 25 then hold 00 03 A9 80.
         total *= 2;
         // The upper four bits belong to the sample format and must be kept.
         bytes[21] = static_cast<char>((bytes[21] & 0xF0) | ((total >> 32) & 0x0F));
         for (int i = 22; i < 26; ++i) bytes[i] = static_cast<char>(total >> (8 * (25 - i)));
       },
       true, "it ends before the 30.0 s its header gives"},
      // Bytes after the last frame (taggers append tags there): no damage to the sound.
      {"FLAC, a byte appended", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       [](std::string& bytes) { bytes += std::string(1, '\0'); }, true, ""},
  };
  constexpr std::size_t kFrames = 15 * 8000;
  for (const Case& c : cases) {
    TempFile file(c.suffix);
    writeFile(file.path(), c.format, 8000, 1, kFrames);
    std::string bytes = fileBytes(file.path());
    c.damage(bytes);
    writeBytes(file.path(), bytes);
    std::string why;
    const std::unique_ptr<AudioSource> source = openAudioFile(file.path(), &why);
    ASSERT_NE(source, nullptr) << c.name << ": " << why;
    const std::size_t read = readAll(*source, 8192).size();  // the blocks of --listen
    if (c.whole) {
      EXPECT_EQ(read, kFrames) << c.name;
    } else {
      // Up to the damage in the middle, and not beyond it.
      EXPECT_GT(read, kFrames / 4) << c.name;
      // The block that meets the damage is dropped whole, so the count falls short of the damage
      // itself. Between 30000 and 60000 lie four to seven full blocks of 8192, 32768 to 57344
      // frames.
      EXPECT_LT(read, kFrames / 2) << c.name;
    }
    EXPECT_EQ(source->failure(), c.why) << c.name;
  }
}

TEST(AudioFile, ACutRecordingIsReadUpToWhereItEnds) {
  // The header promises a second; a quarter of it is there.
  TempFile file(".wav");
  // 16000 bytes promised are 8000 frames of 16 bits; the 4000 written are 2000.
  writeBytes(file.path(), wavHeader(8000, 16000) + std::string(4000, '\x10'));
  std::string why;
  const std::unique_ptr<AudioSource> source = openAudioFile(file.path(), &why);
  ASSERT_NE(source, nullptr) << why;
  EXPECT_EQ(readAll(*source).size(), 2000u);
  // The reader reports an early end when it gets fewer frames than libsndfile declared on opening.
  // No failure here means that the declared count was no more than the 2000 present.
  EXPECT_EQ(source->failure(), "");
}

TEST(AudioFile, SamplesThatAreNotSoundAreHeldFinite) {
  TempFile file(".wav");
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  // Float samples are needed, as an integer format has no way to store NaN or infinity.
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(file.path().c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr);
  const float samples[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 1e30F, -1e30F, 0.25F};
  sf_writef_float(out, samples, 5);
  sf_close(out);
  std::string why;
  const std::unique_ptr<AudioSource> source = openAudioFile(file.path(), &why);
  ASSERT_NE(source, nullptr) << why;
  const std::vector<float> mono = readAll(*source);
  ASSERT_EQ(mono.size(), 5u);
  // NaN and infinity count as 0 before the channels are summed, while a finite value is clamped
  // after the mix: 1e30 becomes 1000, and 0.25 passes unchanged.
  EXPECT_EQ(mono[0], 0);
  EXPECT_EQ(mono[1], 0);
  EXPECT_EQ(mono[2], 1000);
  EXPECT_EQ(mono[3], -1000);
  EXPECT_EQ(mono[4], 0.25F);
}

}  // namespace
}  // namespace varnolt
