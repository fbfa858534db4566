// varnolt: options, the real terminal, clock and tone player, then the
// program. --listen runs in a program of its own (listen_main.cc), so that
// the trainer carries none of the listener's code or libraries.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/printable_text.h"
#include "driver/command_line_modes.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "platform/exit_request.h"
#include "platform/helper_program.h"
#include "platform/sound/sound_output.h"
#include "platform/sound/wav_render.h"
#include "platform/sound/wav_target.h"
#include "platform/system_clock.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/text_file.h"

namespace {

// Hands the whole command line to the listener program; returns only when it
// cannot be run, with the status to exit with.
int runListener(char** argv) {
  const varnolt::HelperFailure failure =
      varnolt::execHelper(VARNOLT_LISTENER_NAME, VARNOLT_LISTENER_INSTALLED, argv);
  using Why = varnolt::HelperFailure::Why;
  const char* what = failure.why == Why::kMissing       ? "is not installed"
                     : failure.why == Why::kNotRunnable ? "cannot be run"
                                                        : "cannot be found";
  std::fprintf(stderr, "varnolt: the listener %s (%s: %s)\n", what,
               varnolt::printableText(failure.path).c_str(), std::strerror(failure.error));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  varnolt::Options options;
  if (int status = varnolt::readOptions(argc, argv, options); status >= 0) return status;
  if (options.listening) return runListener(argv);
  const bool colour = isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
  varnolt::SoundOptions sound;
  if (options.mute) sound.mode = varnolt::SoundMode::kMute;
  if (options.wavPath) {
    sound.mode = varnolt::SoundMode::kWav;
    sound.wavPath = *options.wavPath;
    if (const auto problem = varnolt::wavTargetProblem(sound.wavPath)) {
      std::fprintf(stderr, "varnolt: %s\n", varnolt::printableText(*problem).c_str());
      return 2;
    }
  }
  if (options.mode && options.mode->option == "--render") {
    options.render.keying = options.mode->argument;
    // A file size limit fails the write (and is reported) rather than killing the program.
    signal(SIGXFSZ, SIG_IGN);
    return varnolt::renderMode(
        options.render,
        [&](const varnolt::RenderJob& job) {
          return varnolt::renderWav(sound.wavPath, job.setup, job.pass, job.repeats);
        },
        stderr);
  }
  if (options.mode) {
    if (options.mode->option == "--solve") {
      const varnolt::SolveRequest request{options.mode->argument, varnolt::beaconLookup(options),
                                          options.json};
      varnolt::SystemTextFiles texts;
      return varnolt::finishOutput(varnolt::solveMode(request, texts, stdout, stderr));
    }
    return varnolt::finishOutput(
        varnolt::convertMode(options.mode->argument, colour, stdout, stderr));
  }

  // The render thread and the sound library's own allocate little: sharing the
  // main arena spares each a heap of its own.
  mallopt(M_ARENA_MAX, 1);
  varnolt::installExitSignals();
  std::string error;
  std::unique_ptr<varnolt::NcursesTerminal> terminal = varnolt::NcursesTerminal::open(&error);
  if (!terminal) {
    std::fprintf(stderr, "varnolt: %s\n", varnolt::printableText(error).c_str());
    return 2;
  }
  // With --wav the sink is the file, so any notice means the recording stopped there.
  const bool recording = sound.mode == varnolt::SoundMode::kWav;
  std::string recordingStopped;
  std::unique_ptr<varnolt::TonePlayer> tone = varnolt::makeTonePlayer(
      sound,
      [&](std::string_view line) {
        terminal->notice(line);
        if (recording) recordingStopped = line;
      },
      &error, [&](std::string_view line) { terminal->postNotice(line); });
  if (!tone) {
    terminal.reset();
    std::fprintf(stderr, "varnolt: %s\n", varnolt::printableText(error).c_str());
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
  if (!recordingStopped.empty()) {
    constexpr std::string_view kOff = "Sound is off: ";
    std::string_view why = recordingStopped;
    if (why.starts_with(kOff)) why.remove_prefix(kOff.size());
    std::fprintf(stderr, "varnolt: the recording in %s is incomplete: %s\n",
                 varnolt::printableText(sound.wavPath).c_str(),
                 varnolt::printableText(why).c_str());
  }
  return status == 0 ? varnolt::finishOutput(status) : status;
}
