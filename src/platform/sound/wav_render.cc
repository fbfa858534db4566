#include "platform/sound/wav_render.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sound/music.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

void putLittleEndian(std::FILE* file, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xff), file);
}

// 48 kHz mono 16-bit PCM.
void writeHeader(std::FILE* file, std::uint32_t frames) {
  const std::uint32_t dataBytes = frames * 2;
  std::fwrite("RIFF", 1, 4, file);
  putLittleEndian(file, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, file);
  putLittleEndian(file, 16, 4);
  putLittleEndian(file, 1, 2);  // PCM
  putLittleEndian(file, 1, 2);  // mono
  putLittleEndian(file, kSampleRate, 4);
  putLittleEndian(file, kSampleRate * 2, 4);
  putLittleEndian(file, 2, 2);
  putLittleEndian(file, 16, 2);
  std::fwrite("data", 1, 4, file);
  putLittleEndian(file, dataBytes, 4);
}

class WavRenderer final : public TonePlayer {
 public:
  explicit WavRenderer(std::FILE* file) : file_(file) { writeHeader(file_, 0); }

  ~WavRenderer() override {
    std::fseek(file_, 0, SEEK_SET);
    writeHeader(file_, static_cast<std::uint32_t>(frames_));
    std::fclose(file_);
  }

  void playMusic(std::string_view music) override {
    std::optional<std::vector<Sound>> sounds = parseMusic(music, state_);
    if (!sounds || sounds->empty()) return;
    Timeline timeline;
    queueSounds(timeline, *sounds, frames_);
    std::vector<std::int16_t> samples(timeline.end - frames_);
    renderTimeline(timeline, frames_, samples);
    for (std::int16_t sample : samples)
      putLittleEndian(file_, static_cast<std::uint16_t>(sample), 2);
    frames_ = timeline.end;
  }

 private:
  std::FILE* file_;
  ToneState state_;
  std::uint64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<TonePlayer> makeWavRenderer(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<WavRenderer>(file);
}

}  // namespace varnolt
