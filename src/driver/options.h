// The command line: read and checked before anything starts, the same way by
// the trainer and by the listener program it hands --listen to.
#pragma once

#include <optional>
#include <string>

#include "driver/command_line_modes.h"
#include "driver/listen_options.h"

namespace varnolt {

// A job done instead of the interactive program.
struct CommandLineMode {
  std::string option;  // --solve, --convert or --render
  std::string argument;
};

struct Options {
  bool mute = false;
  std::optional<std::string> wavPath;  // --wav FILE: record instead of playing
  std::string screenDumpPath;
  std::optional<CommandLineMode> mode;
  RenderOptions render;
  bool renderSettings = false;
  std::optional<std::string> beaconsPath;
  std::optional<double> khz;
  std::optional<double> khzTolerance;
  bool json = false;
  bool listening = false;
  ListenOptions listen;  // its files: the arguments that are not options
};

// Reads the arguments into `options` and checks that they go together: -1 to
// go on, or the exit status to stop with at once, after --help or --version
// was printed (0) or one line on stderr said what is wrong (2). With --listen
// the listen options are complete (the beacon list and --json in them).
int readOptions(int argc, char** argv, Options& options);

// The beacon list and the receiver's frequency that --beacons, --khz and
// --khz-tolerance name, when given.
std::optional<BeaconLookup> beaconLookup(const Options& options);

// What went to standard output must have got there: a full disk or a broken
// pipe turns `status` into 2, with the reason.
int finishOutput(int status);

}  // namespace varnolt
