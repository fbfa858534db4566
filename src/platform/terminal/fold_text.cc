/*
 * Takes one line at a time off the front of the text; each pass removes at least one character, so
 * the loop ends.
 */
#include "platform/terminal/fold_text.h"

namespace varnolt {

std::vector<std::string> foldText(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width < 1) return lines;
  const auto room = static_cast<std::size_t>(width);
  while (!text.empty()) {
    std::size_t cut = text.size();
    std::size_t next = cut;
    if (text.size() > room) {
      // Index `room` is searched too: "ab cd" at width 2 breaks at the blank there.
      const std::size_t blank = text.rfind(' ', room);
      cut = blank == std::string_view::npos || blank == 0 ? room : blank;
      next = text[cut] == ' ' ? cut + 1 : cut;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(next);
  }
  return lines;
}

}  // namespace varnolt
