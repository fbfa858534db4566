// A WAV file written in real time. The size fields are rewritten whenever the
// data grows, so the file is a valid WAV whenever and however the program ends.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/sound/paced_clock.h"
#include "platform/sound/sink.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

constexpr size_t kHeaderBytes = 44;

void putLe(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::array<unsigned char, kHeaderBytes> header(uint32_t dataBytes) {
  std::array<unsigned char, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  putLe(&h[4], 36 + dataBytes, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  putLe(&h[16], 16, 4);               // fmt chunk size
  putLe(&h[20], 1, 2);                // PCM
  putLe(&h[22], 1, 2);                // mono
  putLe(&h[24], kSampleRate, 4);      // frames per second
  putLe(&h[28], kSampleRate * 2, 4);  // bytes per second
  putLe(&h[32], 2, 2);                // bytes per frame
  putLe(&h[34], 16, 2);               // bits per sample
  std::memcpy(&h[36], "data", 4);
  putLe(&h[40], dataBytes, 4);
  return h;
}

uint32_t cappedSize(uint64_t dataBytes) {
  return static_cast<uint32_t>(std::min<uint64_t>(dataBytes, kMaxWavDataBytes));
}

// Writes all of `data` at byte `offset` of the file.
bool writeAllAt(int fd, const void* data, size_t bytes, uint64_t offset) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (bytes > 0) {
    const ssize_t n = pwrite(fd, p, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

class WavSink final : public Sink {
 public:
  WavSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~WavSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool played(uint64_t* frames, std::string*) override {
    *frames = pacedPlayed(clock_);
    return true;
  }

  bool write(uint64_t atFrame, std::span<const int16_t> frames, std::string* why) override {
    const size_t count = frames.size();
    clock_.written = std::max(clock_.written, atFrame + count);
    // The size fields hold no more: what fits is kept and the recording ends there.
    const uint64_t room = kMaxWavDataBytes / 2 - std::min(atFrame, kMaxWavDataBytes / 2);
    const bool full = count > room;
    const size_t kept = full ? static_cast<size_t>(room) : count;
    // Samples are stored little-endian, as on every machine this builds for.
    bool ok = writeAllAt(fd_, frames.data(), kept * 2, kHeaderBytes + atFrame * 2);
    if (ok && (atFrame + kept) * 2 > dataBytes_) {
      dataBytes_ = (atFrame + kept) * 2;
      ok = writeSizes();
    }
    if (!ok) {
      *why = "cannot write " + path_ + " (" + std::strerror(errno) + ")";
      // A piece written in part lies past the size the header gives: cut it off.
      [[maybe_unused]] const int cut =
          ftruncate(fd_, static_cast<off_t>(kHeaderBytes + dataBytes_));
      return false;
    }
    if (full) {
      *why = path_ + " holds the 4 GiB a WAV file can: the recording ends there";
      return false;
    }
    return true;
  }

  // The file ends where the sound heard or queued ended, not with the silence
  // written ahead of it.
  void close(uint64_t endFrame) override {
    if (endFrame * 2 < dataBytes_ &&
        ftruncate(fd_, static_cast<off_t>(kHeaderBytes + endFrame * 2)) == 0) {
      dataBytes_ = endFrame * 2;
    }
    writeSizes();
    ::close(fd_);
    fd_ = -1;
  }

  uint64_t rewriteMargin() const override { return 0; }

 private:
  bool writeSizes() const {
    const auto h = header(cappedSize(dataBytes_));
    return pwrite(fd_, &h[4], 4, 4) == 4 && pwrite(fd_, &h[40], 4, 40) == 4;
  }

  PacedClock clock_ = startPacedClock(0, 0);
  int fd_;
  std::string path_;
  uint64_t dataBytes_ = 0;
};

}  // namespace

std::unique_ptr<Sink> openWavSink(const std::string& path, std::string* why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const auto h = header(0);
  if (fd < 0 || !writeAllAt(fd, h.data(), h.size(), 0)) {
    *why = "cannot create " + path + " (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_unique<WavSink>(fd, path);
}

}  // namespace varnolt
