// varnolt-listen: --listen, run by varnolt in its place with the same command
// line, so that only this program carries the listener and its DSP and sound
// file libraries.
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/options.h"
#include "listen_mode/band_mode.h"
#include "listen_mode/listen_mode.h"
#include "platform/audio_file/audio_file.h"
#include "platform/iq_file/iq_file.h"
#include "platform/exit_request.h"
#include "platform/sound/pulse_source.h"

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

// A recording, or standard input for "-".
std::unique_ptr<varnolt::AudioSource> openAudio(const std::string& path, std::string* why) {
  if (path == "-") return varnolt::openAudioFd(dup(STDIN_FILENO), why);
  return varnolt::openAudioFile(path, why);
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
  if (!listen.files.empty()) {
    // I/Q recordings of the band, or audio: the names (or --iq) say which.
    const auto iq = std::count_if(listen.files.begin(), listen.files.end(),
                                  [&](const std::string& f) { return varnolt::readsAsIq(listen, f); });
    if (iq == 0 && listen.bandOptions()) {
      std::fputs("varnolt: --format, --rate, --centre-khz, --start and --log are for I/Q "
                 "recordings (--iq) (see --help)\n",
                 stderr);
      return 2;
    }
    if (iq == 0) return varnolt::listenFilesMode(listen, openAudio, stdout, stderr);
    if (static_cast<std::size_t>(iq) < listen.files.size()) {
      std::fputs("varnolt: give I/Q recordings and audio recordings in runs of their own "
                 "(see --help)\n",
                 stderr);
      return 2;
    }
    return varnolt::listenBandMode(listen, varnolt::openIqFile, stdout, stderr, usableCores());
  }
  varnolt::installExitSignals();
  return varnolt::listenLiveMode(
      listen,
      [](const std::string& name, std::string* why) { return varnolt::openPulseSource(name, why); },
      stdout, stderr);
}
