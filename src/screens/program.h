// The state of one run of the program, shared by the command driver, the
// Morse engine and the guidance screens. Nothing of it is kept between runs.
#pragma once

#include <string>

#include "console/console.h"
#include "console/seam.h"
#include "morse/morse_table.h"

namespace varnolt {

constexpr int kTrue = -1;
constexpr int kFalse = 0;

struct RunFlags {
  int reverseHelpSeen = kFalse;
  int tutorialSeen = kFalse;
  int firstPlayDone = kFalse;
  int q5Count = 0;
  std::string lastQuestion;
};

// Which of the two keying lines may be sounded, as two truth values; only the
// negative alone never arises.
struct Playability {
  int positive = kFalse;
  int negative = kFalse;
};

struct ConversionState {
  std::string positiveLine;
  std::string negativeLine;
  int daid = kFalse;
  Playability playability;
};

struct ToneSettings {
  int octave = 0;
};

struct Program {
  Program(Console& c, TonePlayer& t) : console(c), tone(t) {}

  Console& console;
  TonePlayer& tone;
  MorseTable table;
  std::string commandLine;
  RunFlags flags;
  ConversionState conversion;
  ToneSettings settings;
  std::string playLine;
  std::string errorBeep;
};

// Where control goes when a screen, command or step is done.
enum class Next {
  kPrompt,  // print the prompt line, then read
  kRead,    // read the next line without the prompt line
  kExit,    // the farewell has run: end with status 0
};

}  // namespace varnolt
