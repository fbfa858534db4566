// Turning a typed ident into its positive and negative keying lines, and the
// keying display that shows them as a beacon repeats them.
#pragma once

#include "morse/keying.h"
#include "screens/program.h"

namespace varnolt {

// The two-word ident the title converts; shown in a short form.
constexpr std::string_view kDemonstrationString = "VUN  SIMA";

// Converts the command line and prints its keying display.
Next convertIdent(Program& program);

}  // namespace varnolt
