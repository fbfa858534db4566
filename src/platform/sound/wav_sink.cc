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

bool writeSizes(const WavFile& wav) {
  const auto h = header(cappedSize(wav.dataBytes));
  return pwrite(wav.fd, &h[4], 4, 4) == 4 && pwrite(wav.fd, &h[40], 4, 40) == 4;
}

bool played(void* state, uint64_t* frames, std::string*) {
  *frames = pacedPlayed(static_cast<WavFile*>(state)->clock);
  return true;
}

bool write(void* state, uint64_t atFrame, const int16_t* frames, size_t count, std::string* why) {
  auto& wav = *static_cast<WavFile*>(state);
  wav.clock.written = std::max(wav.clock.written, atFrame + count);
  // The size fields hold no more: what fits is kept and the recording ends there.
  const uint64_t room = kMaxWavDataBytes / 2 - std::min(atFrame, kMaxWavDataBytes / 2);
  const bool full = count > room;
  const size_t kept = full ? static_cast<size_t>(room) : count;
  // Samples are stored little-endian, as on every machine this builds for.
  bool ok = writeAllAt(wav.fd, frames, kept * 2, kHeaderBytes + atFrame * 2);
  if (ok && (atFrame + kept) * 2 > wav.dataBytes) {
    wav.dataBytes = (atFrame + kept) * 2;
    ok = writeSizes(wav);
  }
  if (!ok) {
    *why = "cannot write " + wav.path + " (" + std::strerror(errno) + ")";
    // A piece written in part lies past the size the header gives: cut it off.
    [[maybe_unused]] const int cut =
        ftruncate(wav.fd, static_cast<off_t>(kHeaderBytes + wav.dataBytes));
    return false;
  }
  if (full) {
    *why = wav.path + " holds the 4 GiB a WAV file can: the recording ends there";
    return false;
  }
  return true;
}

// The file ends where the sound heard or queued ended, not with the silence
// written ahead of it.
void close(void* state, uint64_t endFrame) {
  auto* wav = static_cast<WavFile*>(state);
  if (endFrame * 2 < wav->dataBytes &&
      ftruncate(wav->fd, static_cast<off_t>(kHeaderBytes + endFrame * 2)) == 0) {
    wav->dataBytes = endFrame * 2;
  }
  writeSizes(*wav);
  ::close(wav->fd);
  delete wav;
}

constexpr SinkOps kWavOps{played, write, close, 0};

}  // namespace

Sink openWavSink(const std::string& path, std::string* why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const auto h = header(0);
  if (fd < 0 || !writeAllAt(fd, h.data(), h.size(), 0)) {
    *why = "cannot create " + path + " (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return {};
  }
  return {&kWavOps, new WavFile{startPacedClock(0, 0), fd, path, 0}};
}

}  // namespace varnolt
