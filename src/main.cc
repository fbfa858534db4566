// varnolt: options, the real terminal, clock and tone player, then the program.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "platform/exit_request.h"
#include "platform/sound/sound_output.h"
#include "platform/system_clock.h"
#include "platform/terminal/ncurses_terminal.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: varnolt [--mute | --wav FILE] [--help] [--version]\n"
    "Shows and sounds the negative keying of NDB idents.\n"
    "  --mute       no sound (timing is kept)\n"
    "  --wav FILE   record the sound into FILE (48 kHz mono WAV) instead of playing it\n"
    "  --screen-dump FILE  write the final screen model to FILE (for testing)\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n";

struct Options {
  varnolt::SoundOptions sound;
  std::string screenDumpPath;
};

// Returns an exit status when the program should stop before it starts.
int parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("varnolt " VARNOLT_VERSION);
      return 0;
    }
    if (arg == "--mute") {
      options.sound.mode = varnolt::SoundMode::kMute;
    } else if (arg == "--wav") {
      if (i + 1 >= argc) {
        std::fputs("varnolt: --wav needs a file name (see --help)\n", stderr);
        return 2;
      }
      options.sound.mode = varnolt::SoundMode::kWav;
      options.sound.wavPath = argv[++i];
    } else if (arg == "--screen-dump") {
      if (i + 1 >= argc) {
        std::fputs("varnolt: --screen-dump needs a file name (see --help)\n", stderr);
        return 2;
      }
      options.screenDumpPath = argv[++i];
    } else {
      std::fprintf(stderr, "varnolt: %s '%s' (see --help)\n",
                   arg.starts_with("-") ? "unknown option" : "unexpected argument", argv[i]);
      return 2;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int status = parseOptions(argc, argv, options); status >= 0) return status;

  varnolt::installExitSignals();
  std::string error;
  std::unique_ptr<varnolt::NcursesTerminal> terminal = varnolt::NcursesTerminal::open(&error);
  if (!terminal) {
    std::fprintf(stderr, "varnolt: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<varnolt::TonePlayer> tone = varnolt::makeTonePlayer(
      options.sound, [&](std::string_view line) { terminal->notice(line); }, &error);
  if (!tone) {
    terminal.reset();
    std::fprintf(stderr, "varnolt: %s\n", error.c_str());
    return 2;
  }
  varnolt::SystemClock clock;
  varnolt::Console console(*terminal, clock);
  int status = 0;
  try {
    status = varnolt::runProgram(console, *tone);
  } catch (const varnolt::ProgramExit& exit) {
    status = exit.status;
  }
  tone.reset();  // finishes the sound file before the process ends
  if (!options.screenDumpPath.empty()) {
    if (std::FILE* dump = std::fopen(options.screenDumpPath.c_str(), "w")) {
      const std::string text = console.screen().dump();
      std::fwrite(text.data(), 1, text.size(), dump);
      std::fclose(dump);
    }
  }
  if (status == 0) {
    terminal->closeShowing(console.screen());
  }
  terminal.reset();
  return status;
}
