#include "platform/sound/sound_output.h"

#include "platform/sound/pulse_library.h"
#include "platform/sound/sink.h"
#include "platform/sound/tone_player.h"

namespace varnolt {
namespace {

// How long an open waits for the server to answer: at start-up a server may
// be slow to start; later tries are made again on every play.
constexpr std::chrono::milliseconds kFirstOpenTimeout{3000};
constexpr std::chrono::milliseconds kReopenTimeout{500};

std::unique_ptr<Sink> openDevice(bool first, std::stop_token stop, std::string* why) {
  return openPulseSink(why, first ? kFirstOpenTimeout : kReopenTimeout, std::move(stop));
}

}  // namespace

std::unique_ptr<TonePlayer> makeTonePlayer(const SoundOptions& options,
                                           std::function<void(std::string_view)> notice,
                                           std::string* error) {
  std::unique_ptr<Sink> sink;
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
      return makeDeviceTonePlayer(openDevice, std::move(notice));
  }
  return makeSinkTonePlayer(std::move(sink), std::move(notice));
}

}  // namespace varnolt
