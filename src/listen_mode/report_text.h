// The pieces of text every report of the listener writes alike: printf into
// a string, clock times, polarity names, and the progress line on a terminal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "listen/listener.h"

namespace varnolt {

// Below this a reading is a best guess, and says so ("unsure").
constexpr double kSureConfidence = 0.5;

template <typename... Values>
std::string printed(const char* format, Values... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// m:ss, or h:mm:ss from an hour on.
std::string clockTime(double seconds);

std::string_view polarityName(listen::Polarity polarity);

// One line on a terminal redrawn in place (standard error, `columns` wide;
// off when 0), cut to fit, and cleared before anything else is written.
class StatusLine {
 public:
  StatusLine(std::FILE* err, int columns) : err_(err), columns_(columns) {}
  bool on() const { return columns_ > 0; }
  bool shown() const { return shown_; }
  void show(std::string text);
  void clear();

 private:
  std::FILE* err_;
  int columns_;
  bool shown_ = false;
};

}  // namespace varnolt
