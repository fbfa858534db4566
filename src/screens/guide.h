// The guidance screens: help, reverse help, sound, key chart, tutorial, quiz.
#pragma once

#include "screens/program.h"

namespace varnolt {

Next showHelp(Program& program);
Next showReverseHelp(Program& program);
Next showSoundScreen(Program& program);
Next showKeyChart(Program& program);
Next showTutorial(Program& program);
Next runQuiz(Program& program);

}  // namespace varnolt
