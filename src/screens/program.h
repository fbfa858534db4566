// The state of one run of the program, shared by the command driver and the
// screens. Nothing of it is kept between runs.
#pragma once

#include <string>

#include "console/console.h"
#include "console/seam.h"
#include "morse/keying_display.h"
#include "morse/morse_table.h"

namespace varnolt {

struct RunFlags {
  bool reverseHelpSeen = false;
  bool tutorialSeen = false;
  bool firstPlayDone = false;
  int q5Count = 0;
  std::string lastQuestion;
};

// The last conversion, as playback sounds it.
struct ConversionState {
  std::string positiveLine;
  std::string negativeLine;
  bool daid = false;
  Playability playability;
};

struct ToneSettings {
  int octave = 0;
};

struct Program {
  Program(Console& c, TonePlayer& t) : console(c), tone(t) {}

  Console& console;
  TonePlayer& tone;
  const MorseTable& table = builtInMorseTable();
  std::string commandLine;
  RunFlags flags;
  ConversionState conversion;
  ToneSettings settings;
  std::string playLine;
  std::string errorBeep;
};

// Where control goes when a screen, command or step is done.
enum class Next {
  kPrompt,        // print the prompt line, then read
  kRead,          // read the next line without the prompt line
  kExit,          // the farewell has run: end with status 0
  kIntroduction,  // the demonstration's keying lines are shown: the introduction follows
};

}  // namespace varnolt
