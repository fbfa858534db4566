#include "platform/sound/sound_output.h"

#include "platform/sound/pulse_library.h"
#include "platform/sound/sink.h"
#include "platform/sound/tone_player.h"

namespace varnolt {
namespace {

// A later try must not hold up the program for long.
constexpr std::chrono::milliseconds kReopenTimeout{500};

std::unique_ptr<Sink> reopenPulseSink(std::string* why) {
  return openPulseSink(why, kReopenTimeout);
}

}  // namespace

std::unique_ptr<TonePlayer> makeTonePlayer(const SoundOptions& options,
                                           std::function<void(std::string_view)> notice,
                                           std::string* error) {
  std::unique_ptr<Sink> sink;
  ReopenSink reopen;
  std::string why;
  switch (options.mode) {
    case SoundMode::kMute:
      sink = openClockSink();
      break;
    case SoundMode::kWav:
      sink = openWavSink(options.wavPath, &why);
      if (!sink) {
        *error = why;
        return nullptr;
      }
      break;
    case SoundMode::kDevice:
      quietPulseLog();
      sink = openPulseSink(&why);
      if (!sink) notice("Sound is off: " + why);
      reopen = reopenPulseSink;
      break;
  }
  return makeSinkTonePlayer(std::move(sink), std::move(notice), std::move(reopen));
}

}  // namespace varnolt
