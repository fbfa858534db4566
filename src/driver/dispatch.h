// The ordered table that turns a typed line into the screen or command it runs.
#pragma once

#include "screens/program.h"

namespace varnolt {

Next dispatchCommand(Program& program);

}  // namespace varnolt
