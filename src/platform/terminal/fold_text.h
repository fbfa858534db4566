// Breaking a line of text to fit a narrow terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnolt {

// `text` as lines of at most `width` characters, broken at blanks (the blank
// at a break dropped); a word longer than `width` is cut.
std::vector<std::string> foldText(std::string_view text, int width);

}  // namespace varnolt
