#include "platform/audio_file/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/audio_file/wav_header.h"
#include "platform/exit_request.h"

namespace varnolt {
namespace {

// One read of interleaved samples: bounded, whatever the length of the file
// or the number of its channels (libsndfile allows up to 1024), so an
// overnight recording streams through a fixed buffer.
constexpr std::size_t kBlockSamples = 64 * 1024;
// Also keeps the frames per read above zero: 65536 samples over 1024 channels is 64 frames.
constexpr int kMaxChannels = 1024;
// A float file may hold any value; beyond this a sample is damage, not
// sound, and is held here so the decoder's sums stay finite.
constexpr float kLargestSample = 1000;

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  // The moved-from object holds -1, so the descriptor is closed once, by its last holder.
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// libsndfile's messages end with a full stop; ours go inside brackets.
std::string libraryMessage(SNDFILE* file) {
  // With a null file the library gives the error of the last failed open.
  std::string text = sf_strerror(file);
  while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
  return text;
}

class SndfileSource final : public AudioSource {
 public:
  SndfileSource(UniqueFd fd, std::unique_ptr<SNDFILE, SndfileCloser> file, const SF_INFO& info,
                bool canBlock)
      : fd_(std::move(fd)),
        file_(std::move(file)),
        info_(info),
        canBlock_(canBlock),
        framesPerRead_(kBlockSamples / static_cast<std::size_t>(info.channels)),
        interleaved_(kBlockSamples) {}

  double sampleRate() const override { return info_.samplerate; }

  std::size_t read(std::span<float> mono) override {
    if (!file_) return 0;
    const std::size_t channels = static_cast<std::size_t>(info_.channels);
    const std::size_t wanted = std::min(mono.size(), framesPerRead_);
    std::optional<ExitAtOnce> atOnce;
    if (canBlock_) atOnce.emplace();
    const sf_count_t got =
        sf_readf_float(file_.get(), interleaved_.data(), static_cast<sf_count_t>(wanted));
    atOnce.reset();
    // A decoder that lost its way (a FLAC with damaged frames) says so on the
    // read that met the damage, which may still bring samples, and may go on
    // after it as if nothing happened: the damaged block is dropped and the
    // reading ends there, so the damage is told where it is. Bytes after the
    // last sample (a tag appended to a FLAC) are no damage to the sound.
    const bool reachedTheEnd = declaredFrames() > 0 && framesRead_ + got >= declaredFrames();
    if (sf_error(file_.get()) != SF_ERR_NO_ERROR && !reachedTheEnd) {
      failure_ = libraryMessage(file_.get());
      file_.reset();
      return 0;
    }
    if (got <= 0) {
      if (framesRead_ < declaredFrames()) failure_ = endedEarly();
      file_.reset();
      return 0;
    }
    const std::size_t frames = static_cast<std::size_t>(got);
    const float* in = interleaved_.data();
    for (std::size_t i = 0; i < frames; ++i) {
      float sum = 0;
      for (std::size_t c = 0; c < channels; ++c, ++in) sum += std::isfinite(*in) ? *in : 0.0F;
      mono[i] = std::clamp(sum / static_cast<float>(channels), -kLargestSample, kLargestSample);
    }
    framesRead_ += got;
    return frames;
  }

  // What the header says the file holds, when it says it exactly: an MP3's
  // length is an estimate from its bit rate.
  sf_count_t declaredFrames() const {
    const bool estimated = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (estimated || info_.frames <= 0 || info_.frames == SF_COUNT_MAX) return 0;
    return info_.frames;
  }

  std::string endedEarly() const {
    char text[96];
    std::snprintf(text, sizeof text, "it ends before the %.1f s its header gives",
                  static_cast<double>(info_.frames) / info_.samplerate);
    return text;
  }

  std::optional<double> fractionRead() const override {
    if (info_.frames <= 0 || info_.frames == SF_COUNT_MAX) return std::nullopt;
    return std::min(1.0, static_cast<double>(framesRead_) / static_cast<double>(info_.frames));
  }

  std::string failure() const override { return failure_; }

 private:
  UniqueFd fd_;  // closed after the file
  std::unique_ptr<SNDFILE, SndfileCloser> file_;
  SF_INFO info_;
  bool canBlock_;  // a pipe or a device: a read may wait for as long as the writer does
  std::size_t framesPerRead_;
  std::vector<float> interleaved_;
  sf_count_t framesRead_ = 0;
  std::string failure_;
};

}  // namespace

std::unique_ptr<AudioSource> openAudioFd(int fd, std::string* why) {
  UniqueFd owned(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(status.st_mode)) {
    *why = "it is a directory";
    return nullptr;
  }
  if (S_ISREG(status.st_mode) && status.st_size == 0) {
    *why = "it is empty";
    return nullptr;
  }
  // libsndfile reads a pipe again when a signal breaks a read off: Ctrl-C
  // could not end a wait for its writer otherwise.
  const bool canBlock = !S_ISREG(status.st_mode);
  std::optional<ExitAtOnce> atOnce;
  if (canBlock) atOnce.emplace();
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_fd(fd, SFM_READ, &info, SF_FALSE));
  atOnce.reset();
  if (!file) {
    *why = "not a sound recording (libsndfile: " + libraryMessage(nullptr) + ")";
    return nullptr;
  }
  if (info.channels < 1 || info.channels > kMaxChannels) {
    *why = "it has " + std::to_string(info.channels) + " channels";
    return nullptr;
  }
  if (info.samplerate < kLowestFileRate || info.samplerate > kHighestFileRate) {
    *why =
        "its sample rate is " + std::to_string(info.samplerate) + " Hz (8 to 192 kHz can be read)";
    return nullptr;
  }
  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64) {
    // Read at offsets, past libsndfile's position; a pipe cannot be, and is
    // left to libsndfile.
    const ReadAt readAt = [fd](std::uint64_t offset, std::span<unsigned char> into) {
      const ssize_t got = ::pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
      return got == static_cast<ssize_t>(into.size());
    };
    if (const std::optional<std::string> problem = wavFormatProblem(readAt)) {
      *why = *problem;
      return nullptr;
    }
  }
  return std::make_unique<SndfileSource>(std::move(owned), std::move(file), info, canBlock);
}

std::unique_ptr<AudioSource> openAudioFile(const std::string& path, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  return openAudioFd(fd, why);
}

std::unique_ptr<AudioSource> AudioFiles::open(const std::string& path, std::string* why) {
  if (path == "-") return openAudioFd(dup(STDIN_FILENO), why);
  return openAudioFile(path, why);
}

}  // namespace varnolt
