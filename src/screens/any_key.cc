/*
 * Puts a yellow prompt at row 24, column 33, then waits for one key.
 */
#include "screens/any_key.h"

namespace varnolt {

void waitAnyKey(Program& program) {
  Console& console = program.console;
  console.moveCursor(24, 33);
  console.setColour(Colour::kYellow);
  console.printItem("Press any key", Ending::kEndLine);
  console.waitKey();
}

}  // namespace varnolt
