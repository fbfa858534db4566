/*
 * Joins the table's patterns for an ident's characters into one positive line, and makes the
 * negative from such a line by swapping its two symbols. A character without a pattern ends the
 * build and is reported by its position.
 */
#include "morse/keying.h"

namespace varnolt {

KeyingLine keyingLine(const MorseTable& table, std::string_view ident) {
  KeyingLine keying;
  if (ident.empty()) return keying;
  // The first character is looked up whatever it is, "+" included.
  const std::string* first = findPattern(table, ident.substr(0, 1));
  if (first == nullptr) {
    keying.unknownAt = 0;
    return keying;
  }
  keying.line = *first;
  bool joined = false;
  for (std::size_t i = 1; i < ident.size(); ++i) {
    if (ident[i] == '+') {
      joined = true;
      keying.line += ' ';
      continue;
    }
    const std::string* pattern = findPattern(table, ident.substr(i, 1));
    if (pattern == nullptr) {
      keying.unknownAt = i;
      return keying;
    }
    // A "+" replaces the three-blank letter gap with its own single blank, so "A+B" joins at one
    // blank and "A++B" at two.
    if (!joined) keying.line += "   ";
    keying.line += *pattern;
    joined = false;
  }
  return keying;
}

std::string negativeOf(std::string_view positive) {
  std::string negative(positive);
  for (char& c : negative) c = c == ' ' ? '_' : ' ';
  return negative;
}

}  // namespace varnolt
