// varnolt-listen: --listen, run by varnolt in its place with the same command
// line, so that only this program carries the listener and its DSP and sound
// file libraries.
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/options.h"
#include "listen_mode/band_mode.h"
#include "listen_mode/listen_mode.h"
#include "listen_mode/pictures.h"
#include "listen_mode/screen_session.h"
#include "platform/audio_file/audio_file.h"
#include "platform/exit_request.h"
#include "platform/iq_file/iq_file.h"
#include "platform/sound/pulse_source.h"
#include "platform/sound/sound_output.h"
#include "platform/system_clock.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/text_file.h"

namespace {

// The width of the terminal `fd` is, or 0 when it is none.
int terminalColumns(int fd) {
  if (isatty(fd) != 1) return 0;
  winsize size{};
  return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// The cores this process may run on: one thread each shares the band's channels.
unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// --screen: the terminal, the clock and the trainer's tone player behind the
// seam, and the listening screen on them.
int screenMode(const varnolt::ListenOptions& listen) {
  std::string error;
  std::unique_ptr<varnolt::NcursesTerminal> terminal = varnolt::NcursesTerminal::open(&error);
  if (!terminal) {
    std::fprintf(stderr, "varnolt: %s\n", error.c_str());
    return 2;
  }
  varnolt::SystemClock clock;
  std::unique_ptr<varnolt::TonePlayer> tone;
  std::function<void(std::string_view)> toneNotice;
  varnolt::ScreenDevices devices{
      *terminal, clock,
      [&](std::function<void(std::string_view)> notice) -> varnolt::TonePlayer* {
        toneNotice = std::move(notice);
        if (!tone)
          tone = varnolt::makeTonePlayer(
              {}, [&](std::string_view line) { toneNotice(line); }, &error);
        return tone.get();
      },
      [&] {
        tone.reset();
        terminal.reset();
      }};
  varnolt::SystemTextFiles texts;
  varnolt::AudioFiles recordings;
  varnolt::PulseInputs sources;
  varnolt::AudioInputs& inputs = listen.files.empty()
                                     ? static_cast<varnolt::AudioInputs&>(sources)
                                     : static_cast<varnolt::AudioInputs&>(recordings);
  return varnolt::listenScreenMode(listen, texts, inputs, devices, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  varnolt::Options options;
  if (int status = varnolt::readOptions(argc, argv, options); status >= 0) return status;
  if (!options.listening) {
    std::fputs("varnolt: varnolt-listen does --listen only; the rest is varnolt's (see --help)\n",
               stderr);
    return 2;
  }
  // Recordings, or live from the sound server. The modes check their own
  // output as they go, so that they stop when nobody reads it, and end on
  // Ctrl-C or SIGTERM with the status the signal asks for (live, after the
  // summary), rather than dying by it.
  varnolt::ListenOptions& listen = options.listen;
  listen.colour = !listen.json && isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
  listen.statusColumns = terminalColumns(STDERR_FILENO);
  if (int status = varnolt::checkPictureDirectory(listen.pictureDirectory, stderr); status >= 0)
    return status;
  // A file size limit fails a picture's write (and is reported) rather than killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (listen.screen) {
    varnolt::installExitSignals();
    return screenMode(listen);
  }
  varnolt::SystemTextFiles texts;
  if (!listen.files.empty()) {
    // I/Q recordings of the band, or audio: the names (or --iq) say which.
    const auto iq =
        std::count_if(listen.files.begin(), listen.files.end(),
                      [&](const std::string& f) { return varnolt::readsAsIq(listen, f); });
    if (iq == 0 && listen.bandOptions()) {
      std::fputs(
          "varnolt: --format, --rate, --centre-khz and --log are for I/Q "
          "recordings (--iq) (see --help)\n",
          stderr);
      return 2;
    }
    if (static_cast<std::size_t>(iq) < listen.files.size() && iq > 0) {
      std::fputs(
          "varnolt: give I/Q recordings and audio recordings in runs of their own "
          "(see --help)\n",
          stderr);
      return 2;
    }
    if (iq > 0)
      return varnolt::listenBandMode(listen, texts, varnolt::openIqFile, stdout, stderr,
                                     usableCores());
  }
  varnolt::installExitSignals();
  if (!listen.files.empty()) {
    varnolt::AudioFiles recordings;
    return varnolt::listenFilesMode(listen, texts, recordings, stdout, stderr);
  }
  varnolt::PulseInputs sources;
  return varnolt::listenLiveMode(listen, texts, sources, stdout, stderr);
}
