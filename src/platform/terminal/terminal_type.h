// Whether ncurses can drive the terminal named by TERM full screen, found out from
// its terminfo entry alone so that nothing is sent to the terminal when it cannot.
#pragma once

#include <optional>
#include <string>

namespace varnolt {

// Nothing when the terminal can be driven, else the reason as one line.
std::optional<std::string> terminalTypeProblem(int outputFd);

}  // namespace varnolt
