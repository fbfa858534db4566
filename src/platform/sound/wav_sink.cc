// A WAV file written in real time. The size fields are rewritten after every
// chunk, so the file is a valid WAV whenever and however the program ends.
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

struct WavFile {
  PacedClock clock;
  int fd = -1;
  std::string path;
  uint64_t dataBytes = 0;
};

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
  return static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFFu - 36 - 1));
}

bool writeAll(int fd, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (bytes > 0) {
    const ssize_t n = ::write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

bool writeSizes(const WavFile& wav) {
  const auto h = header(cappedSize(wav.dataBytes));
  return pwrite(wav.fd, &h[4], 4, 4) == 4 && pwrite(wav.fd, &h[40], 4, 40) == 4;
}

long waitWritable(void* state, std::chrono::milliseconds maxWait, std::string*) {
  return pacedWaitWritable(static_cast<WavFile*>(state)->clock, maxWait);
}

bool write(void* state, const int16_t* frames, size_t count, std::string* why) {
  auto& wav = *static_cast<WavFile*>(state);
  wav.clock.written += count;
  // Samples are stored little-endian, as on every machine this builds for.
  if (!writeAll(wav.fd, frames, count * 2)) {
    *why = "cannot write " + wav.path + " (" + std::strerror(errno) + ")";
    return false;
  }
  wav.dataBytes += count * 2;
  if (!writeSizes(wav)) {
    *why = "cannot write " + wav.path + " (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

uint64_t playedFrames(void* state) { return pacedPlayed(static_cast<WavFile*>(state)->clock); }

void close(void* state) {
  auto* wav = static_cast<WavFile*>(state);
  writeSizes(*wav);
  ::close(wav->fd);
  delete wav;
}

constexpr SinkOps kWavOps{waitWritable, write, playedFrames, close};

}  // namespace

Sink openWavSink(const std::string& path, std::string* why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const auto h = header(0);
  if (fd < 0 || !writeAll(fd, h.data(), h.size())) {
    *why = "cannot create " + path + " (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return {};
  }
  return {&kWavOps, new WavFile{startPacedClock(0, 0), fd, path, 0}};
}

}  // namespace varnolt
