/*
 * Turns a file or standard input into a source of complex float samples, read block by block.
 * openIqFile opens the descriptor and makes the checks that both kinds share. It then hands over
 * to openWav, where libsndfile reads the header, or builds a RawSource from the format and rate in
 * the request. The descriptor moves along inside a UniqueFd and ends up in the source, which reads
 * from it for its whole life. A caller repeats read until it returns 0, then asks failure and cut
 * why the samples stopped.
 */
#include "platform/iq_file/iq_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace varnolt {
namespace {

// Caps one read however large the caller's span is, because each source sizes its buffer once from
// it: 32768 frames of cf32 take 262144 bytes.
constexpr std::size_t kBlockFrames = 32 * 1024;
// Beyond this a float sample is damage, not signal.
constexpr float kLargestSample = 1000;

// Closes its descriptor once, and only if owned. A moved-from object holds -1 and closes nothing,
// and with move assignment deleted a held descriptor cannot be overwritten unclosed.
class UniqueFd {
 public:
  UniqueFd(int fd, bool owned) : fd_(fd), owned_(owned) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)), owned_(other.owned_) {}
  UniqueFd& operator=(UniqueFd&&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0 && owned_) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
  bool owned_;
};

// NaN needs its own test, as std::clamp would pass it through; it and the infinities become 0,
// while 5000 becomes 1000.
float sane(float x) {
  return std::isfinite(x) ? std::clamp(x, -kLargestSample, kLargestSample) : 0.0F;
}

std::size_t bytesPerFrame(RawIqFormat format) {
  switch (format) {
    case RawIqFormat::kCu8:
      return 2;
    case RawIqFormat::kCs16:
      return 4;
    case RawIqFormat::kCf32:
      return 8;
  }
  // Answers for a value without a case, so that the divisions by the frame size never meet 0.
  return 8;
}

class RawSource final : public IqSource {
 public:
  RawSource(UniqueFd fd, RawIqFormat format, double rate, std::optional<std::uint64_t> bytes)
      : fd_(std::move(fd)),
        format_(format),
        rate_(rate),
        frameBytes_(bytesPerFrame(format)),
        buffer_(kBlockFrames * frameBytes_) {
    // The size is known before reading, so a cut is noted at once: 7 bytes of cu8 are 3 frames and
    // 1 byte over.
    if (bytes) {
      frames_ = *bytes / frameBytes_;
      if (*bytes % frameBytes_ != 0) noteCut(*bytes % frameBytes_);
    }
  }

  double sampleRate() const override { return rate_; }

  // Fills the buffer up to a whole number of frames before converting, so a pipe that delivers in
  // small pieces still gives full blocks. Fewer frames than asked for, up to kBlockFrames, come
  // back only at the end or after an error.
  std::size_t read(std::span<std::complex<float>> iq) override {
    const std::size_t wanted = std::min(iq.size(), kBlockFrames) * frameBytes_;
    // Whole frames only: what a read leaves of one waits for the next.
    while (held_ < wanted && !ended_) {
      const ssize_t got = ::read(fd_.get(), buffer_.data() + held_, wanted - held_);
      // A signal came before any byte did; nothing is lost, so the read is repeated.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        // Frames already held are still converted and returned by this call; ended_ makes later
        // calls return 0 without touching the descriptor.
        failure_ = std::strerror(errno);
        ended_ = true;
        break;
      }
      if (got == 0) {
        ended_ = true;
        break;
      }
      held_ += static_cast<std::size_t>(got);
    }
    const std::size_t frames = held_ / frameBytes_;
    // Serves input of unknown size: a cf32 stream of 13 bytes gives one frame and a cut of 5
    // bytes. The test for an empty cut_ keeps a note made earlier.
    if (ended_ && held_ % frameBytes_ != 0 && cut_.empty()) noteCut(held_ % frameBytes_);
    const unsigned char* in = buffer_.data();
    for (std::size_t i = 0; i < frames; ++i) iq[i] = frameAt(in + i * frameBytes_);
    const std::size_t used = frames * frameBytes_;
    // Brings an unfinished frame to the front, where held_ counts from. With no whole frame,
    // source and target are the same bytes, which memmove allows.
    std::memmove(buffer_.data(), buffer_.data() + used, held_ - used);
    held_ -= used;
    read_ += frames;
    return frames;
  }

  std::optional<double> totalSeconds() const override {
    if (!frames_) return std::nullopt;
    return static_cast<double>(*frames_) / rate_;
  }
  std::optional<double> fractionRead() const override {
    if (!frames_ || *frames_ == 0) return std::nullopt;
    // The file may have grown since its size was taken, so the count read can pass frames_.
    return std::min(1.0, static_cast<double>(read_) / static_cast<double>(*frames_));
  }
  IqRecordingFacts facts() const override { return {}; }
  std::string failure() const override { return failure_; }
  std::string cut() const override { return cut_; }

 private:
  void noteCut(std::size_t bytes) {
    cut_ = "it ends " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
           " into a sample; read up to the cut";
  }

  std::complex<float> frameAt(const unsigned char* p) const {
    switch (format_) {
      case RawIqFormat::kCu8:
        // Unsigned bytes have their middle between 127 and 128: 0 becomes -1, 255 becomes 1 and
        // 191 about 0.498.
        return {(static_cast<float>(p[0]) - 127.5F) / 127.5F,
                (static_cast<float>(p[1]) - 127.5F) / 127.5F};
      case RawIqFormat::kCs16: {
        std::int16_t i = 0, q = 0;
        // Copied rather than cast, since p has no promised alignment for wider types. The bytes
        // are taken in the machine's own order.
        std::memcpy(&i, p, 2);
        std::memcpy(&q, p + 2, 2);
        return {static_cast<float>(i) / 32768.0F, static_cast<float>(q) / 32768.0F};
      }
      case RawIqFormat::kCf32: {
        float i = 0, q = 0;
        std::memcpy(&i, p, 4);
        std::memcpy(&q, p + 4, 4);
        return {sane(i), sane(q)};
      }
    }
    return {};
  }

  UniqueFd fd_;
  RawIqFormat format_;
  double rate_;
  // Must stay declared before buffer_, whose initialiser uses it.
  std::size_t frameBytes_;
  std::vector<unsigned char> buffer_;
  // Bytes waiting at the front of buffer_, whereas read_ counts frames given out.
  std::size_t held_ = 0;
  std::size_t read_ = 0;
  std::optional<std::size_t> frames_;
  bool ended_ = false;
  std::string failure_, cut_;
};

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// With nullptr libsndfile describes the last failed open. Trailing stops and newlines go, so that
// the text fits inside a one-line message.
std::string libraryMessage(SNDFILE* file) {
  std::string text = sf_strerror(file);
  while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
  return text;
}

// Low byte first: 0x5E, 0x01 gives 350. The caller makes sure that at + 1 is inside the span.
std::uint16_t word(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Days from 1970-01-01 to the given date (proleptic Gregorian).
std::int64_t daysFromCivil(int year, unsigned month, unsigned day) {
  // A day past the month's end runs on into the next month, so 31 February 2026 counts as 3 March.
  // 2026-01-01 gives 20454.
  return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(month) /
                               std::chrono::day(day))
      .time_since_epoch()
      .count();
}

class WavSource final : public IqSource {
 public:
  WavSource(UniqueFd fd, std::unique_ptr<SNDFILE, SndfileCloser> file, const SF_INFO& info)
      : fd_(std::move(fd)), file_(std::move(file)), info_(info), interleaved_(2 * kBlockFrames) {
    readAuxi();
  }

  double sampleRate() const override { return info_.samplerate; }

  std::size_t read(std::span<std::complex<float>> iq) override {
    // The handle is dropped at the end or on an error, and later calls stop here.
    if (!file_) return 0;
    const auto wanted = static_cast<sf_count_t>(std::min(iq.size(), kBlockFrames));
    const sf_count_t got = sf_readf_float(file_.get(), interleaved_.data(), wanted);
    if (got <= 0) {
      // A count of 0 can mean the end or an error, and the handle must be asked before it is
      // closed.
      if (sf_error(file_.get()) != SF_ERR_NO_ERROR) failure_ = libraryMessage(file_.get());
      file_.reset();
      return 0;
    }
    const auto frames = static_cast<std::size_t>(got);
    for (std::size_t i = 0; i < frames; ++i)
      iq[i] = {sane(interleaved_[2 * i]), sane(interleaved_[2 * i + 1])};
    read_ += got;
    return frames;
  }

  std::optional<double> totalSeconds() const override {
    if (!known()) return std::nullopt;
    return static_cast<double>(info_.frames) / info_.samplerate;
  }
  std::optional<double> fractionRead() const override {
    if (!known()) return std::nullopt;
    return std::min(1.0, static_cast<double>(read_) / static_cast<double>(info_.frames));
  }
  IqRecordingFacts facts() const override { return facts_; }
  std::string failure() const override { return failure_; }
  std::string cut() const override { return {}; }

 private:
  // A count of 0 or SF_COUNT_MAX is taken as no length, which also keeps 0 out of the divisions.
  bool known() const { return info_.frames > 0 && info_.frames != SF_COUNT_MAX; }

  // SDR# and HDSDR's auxi chunk: the start as a Windows SYSTEMTIME (year,
  // month, weekday, day, hour, minute, second, millisecond, 16-bit each), the
  // stop likewise, then the centre frequency in Hz (32-bit).
  void readAuxi() {
    SF_CHUNK_INFO chunk{};
    std::strncpy(chunk.id, "auxi", sizeof chunk.id - 1);
    chunk.id_size = 4;
    SF_CHUNK_ITERATOR* iterator = sf_get_chunk_iterator(file_.get(), &chunk);
    // Two times of 16 bytes and a 4-byte frequency make 36, the furthest that the word calls below
    // reach.
    if (iterator == nullptr || sf_get_chunk_size(iterator, &chunk) != SF_ERR_NO_ERROR ||
        chunk.datalen < 36)
      return;
    std::vector<unsigned char> data(chunk.datalen);
    chunk.data = data.data();
    if (sf_get_chunk_data(iterator, &chunk) != SF_ERR_NO_ERROR) return;
    const std::span<const unsigned char> bytes(data);
    const int year = word(bytes, 0);
    const unsigned month = word(bytes, 2), day = word(bytes, 6);
    const unsigned hour = word(bytes, 8), minute = word(bytes, 10), second = word(bytes, 12);
    // Second 60 is let through for a leap second. A start out of range stays unset, but the centre
    // is still read.
    if (year >= 1980 && year <= 2200 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
        hour < 24 && minute < 60 && second < 61)
      facts_.startUtc =
          daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // 350000 is stored as the words 22320 and 5, since 5 * 65536 + 22320 = 350000. The cast comes
    // before the shift so that a high word from 32768 up cannot overflow an int.
    const std::uint32_t centre = static_cast<std::uint32_t>(word(bytes, 32)) |
                                 (static_cast<std::uint32_t>(word(bytes, 34)) << 16);
    if (centre > 0) facts_.centreHz = centre;
  }

  // Declared before file_ and so destroyed after it: libsndfile closes its handle while the
  // descriptor is still open.
  UniqueFd fd_;
  std::unique_ptr<SNDFILE, SndfileCloser> file_;
  SF_INFO info_;
  std::vector<float> interleaved_;
  sf_count_t read_ = 0;
  IqRecordingFacts facts_;
  std::string failure_;
};

std::unique_ptr<IqSource> openWav(UniqueFd fd, std::string* why) {
  SF_INFO info{};
  // SF_FALSE leaves closing the descriptor to UniqueFd. Moving fd into the source later keeps the
  // same number, so the handle stays valid.
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE));
  if (!file) {
    *why = "not a WAV recording (libsndfile: " + libraryMessage(nullptr) + ")";
    return nullptr;
  }
  if (info.channels != 2) {
    *why = "it has " + std::to_string(info.channels) +
           (info.channels == 1 ? " channel" : " channels") + "; I/Q needs two (I, then Q)";
    return nullptr;
  }
  if (info.samplerate < kLowestIqRate || info.samplerate > kHighestIqRate) {
    *why = "its sample rate is " + std::to_string(info.samplerate) +
           " Hz (8 kHz to 2.4 MHz can be read)";
    return nullptr;
  }
  return std::make_unique<WavSource>(std::move(fd), std::move(file), info);
}

}  // namespace

std::unique_ptr<IqSource> openIqFile(const IqFileRequest& request, std::string* why) {
  const bool standardInput = request.path == "-";
  const int raw = standardInput ? STDIN_FILENO : ::open(request.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  // Standard input is borrowed and stays open when the source goes.
  UniqueFd fd(raw, !standardInput);
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  // Opening a directory for reading succeeds, so it has to be caught here.
  if (S_ISDIR(status.st_mode)) {
    *why = "it is a directory";
    return nullptr;
  }
  // Only a regular file's size says that it is empty; a pipe may report 0 with data still to come.
  if (S_ISREG(status.st_mode) && status.st_size == 0) {
    *why = "it is empty";
    return nullptr;
  }
  // Without a raw format the header supplies the rate, and request.rateHz is not looked at.
  if (!request.raw) return openWav(std::move(fd), why);
  if (request.rateHz < kLowestIqRate || request.rateHz > kHighestIqRate) {
    *why = "a sample rate of 8 kHz to 2.4 MHz is needed (--rate)";
    return nullptr;
  }
  std::optional<std::uint64_t> bytes;
  if (S_ISREG(status.st_mode)) bytes = static_cast<std::uint64_t>(status.st_size);
  return std::make_unique<RawSource>(std::move(fd), *request.raw, request.rateHz, bytes);
}

}  // namespace varnolt
