/*
 * Turns typed text into a double and a double back into text. Reading strips the blanks first,
 * then branches on a leading "&": hexadecimal and octal digits are summed here, while decimal text
 * is reduced to its longest valid prefix and passed to strtod. Both paths go through
 * clampToDouble, so the result is finite. Writing is independent of reading and shares no state
 * with it.
 */
#include "console/numeric_value.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace varnolt {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string withoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!isBlank(c)) out += c;
  return out;
}

// NaN is tested first because its comparisons are false and it would otherwise fall through
// unchanged.
double clampToDouble(double value) {
  if (std::isnan(value)) return 0;
  if (value > DBL_MAX) return DBL_MAX;
  if (value < -DBL_MAX) return -DBL_MAX;
  return value;
}

// 99 is above both bases in use, so a character that is no digit ends the number by the same test
// as a digit too large for the base.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

double integerInBase(std::string_view digits, int base) {
  double value = 0;
  for (char c : digits) {
    const int d = digitValue(c);
    if (d >= base) break;
    // Clamping at each step keeps infinity out of the next one. "96" in base 16 gives 9, then 9 *
    // 16 + 6 = 150.
    value = clampToDouble(value * base + d);
  }
  return value;
}

// Copies the longest prefix that forms a decimal number into a form strtod
// reads the same way, so strtod does the rounding and the range checks.
double decimalValue(std::string_view s) {
  std::string number;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  bool anyDigit = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') number += s[i++], anyDigit = true;
  if (i < s.size() && s[i] == '.') {
    number += s[i++];
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') number += s[i++], anyDigit = true;
  }
  // Stops "-", "." and "e5" here, before an exponent without a number is looked at.
  if (!anyDigit) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    bool expDigit = false;
    // Leading zeros carry no value; a huge digit run is cut so it still means "huge".
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      // The limit of 12 counts the "e" and any sign, so at least 10 digits remain, far beyond a
      // double's range.
      if (exponent.size() < 12 && !(s[j] == '0' && !expDigit)) exponent += s[j], expDigit = true;
      ++j;
    }
    // An "e" with no digits after it is dropped, so "1e" reads as 1.
    if (expDigit) number += exponent;
  }
  errno = 0;
  const double value = std::strtod(number.c_str(), nullptr);
  return clampToDouble(value);
}

}  // namespace

double numericValue(std::string_view text) {
  const std::string s = withoutBlanks(text);
  if (!s.empty() && s[0] == '&') {
    if (s.size() > 1 && (s[1] == 'H' || s[1] == 'h')) return integerInBase(s.substr(2), 16);
    if (s.size() > 1 && (s[1] == 'O' || s[1] == 'o')) return integerInBase(s.substr(2), 8);
    // A bare "&" is octal: "&226" is 2 * 64 + 2 * 8 + 6 = 150.
    return integerInBase(s.substr(1), 8);
  }
  return decimalValue(s);
}

std::string numberText(double value) {
  std::string out = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(value);
  char buffer[64];
  // Whole numbers below 1e15 are written in full; others get 7 significant digits, with an
  // exponent where %g chooses one.
  if (magnitude == std::floor(magnitude) && magnitude < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.7g", magnitude);
  }
  std::string digits = buffer;
  // Drops the zero before the point, so 0.5 gives " .5". A plain "0" has no point and stays.
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  return out + digits;
}

}  // namespace varnolt
