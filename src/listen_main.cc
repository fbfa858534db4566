// varnolt-listen: --listen, run by varnolt in its place with the same command
// line, so that only this program carries the listener and its DSP and sound
// file libraries.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/options.h"
#include "listen_mode/listen_mode.h"
#include "listen_mode/pictures.h"
#include "listen_mode/screen_session.h"
#include "platform/audio_file/audio_file.h"
#include "platform/exit_request.h"
#include "platform/sound/pulse_source.h"
#include "platform/sound/sound_output.h"
#include "platform/system_clock.h"
#include "platform/terminal/ncurses_terminal.h"

namespace {

// The width of the terminal `fd` is, or 0 when it is none.
int terminalColumns(int fd) {
  if (isatty(fd) != 1) return 0;
  winsize size{};
  return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

varnolt::OpenAudio audioOpener(bool live) {
  if (!live) return varnolt::openAudioFile;
  return [](const std::string& name, std::string* why) {
    return varnolt::openPulseSource(name, why);
  };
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
  return varnolt::listenScreenMode(listen, audioOpener(listen.files.empty()), devices, stdout,
                                   stderr);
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
  // output as they go, so that live listening stops when nobody reads it.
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
  if (!listen.files.empty())
    return varnolt::listenFilesMode(listen, varnolt::openAudioFile, stdout, stderr);
  varnolt::installExitSignals();
  return varnolt::listenLiveMode(
      listen,
      [](const std::string& name, std::string* why) { return varnolt::openPulseSource(name, why); },
      stdout, stderr);
}
