#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>  // defines many short macros (lines, columns, ...); kept to this file

#include <cstdlib>

#include "platform/terminal/terminfo_text.h"

namespace varnolt {

std::optional<std::string> terminalTypeProblem(int outputFd) {
  const char* env = std::getenv("TERM");
  if (env == nullptr || *env == '\0') return "TERM is not set, so the terminal type is unknown";
  const std::string type = env;

  int status = 0;
  // With a status pointer setupterm reports instead of printing and exiting.
  if (setupterm(nullptr, outputFd, &status) != OK) {
    if (status == 1) return "terminal type '" + type + "' is a hardcopy terminal";
    if (status == -1) return "no terminfo database was found for terminal type '" + type + "'";
    return "terminal type '" + type + "' is unknown or too generic (check TERM)";
  }
  const bool addressable = hasStringCapability(capabilityValue(Capability::kCursorAddress));
  del_curterm(cur_term);
  if (!addressable) return "terminal type '" + type + "' cannot move the cursor";
  return std::nullopt;
}

}  // namespace varnolt
