/*
 * Formats times and polarities as text and keeps one status line on a terminal, redrawn in place
 * until cleared.
 */
#include "listen_mode/report_text.h"

#include <algorithm>
#include <cmath>

namespace varnolt {

std::string clockTime(double seconds) {
  // Rounded before splitting, so 59.6 s shows as 1:00, not 0:60.
  const long total = std::lround(std::clamp(seconds, 0.0, 1e9));
  if (total >= 3600) return printed("%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return printed("%ld:%02ld", total / 60, total % 60);
}

std::string_view polarityName(listen::Polarity polarity) {
  return polarity == listen::Polarity::kPositive ? "positive" : "negative";
}

void StatusLine::show(std::string text) {
  if (!on()) return;
  // One column stays free, so the line cannot wrap and \r still finds its start.
  text.resize(std::min(text.size(), static_cast<std::size_t>(columns_ - 1)));
  std::fprintf(err_, "\r%s\x1b[K", text.c_str());
  std::fflush(err_);
  shown_ = true;
}

void StatusLine::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", err_);
  std::fflush(err_);
  shown_ = false;
}

}  // namespace varnolt
