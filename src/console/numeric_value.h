// Reading a number out of typed text, and writing one back, the way the
// command line of an old home-computer BASIC does it.
#pragma once

#include <string>
#include <string_view>

namespace varnolt {

// Blanks are ignored anywhere; optional sign, digits, point, exponent (E or D,
// either case, optional sign); stops at the first character that cannot
// continue. "&H" reads hexadecimal, "&O" or "&" octal. No digits gives 0.
// Values beyond the range of a double give +-DBL_MAX, never inf or NaN.
double numericValue(std::string_view text);

// A blank for a number not below 0, else "-", then the digits: 4 gives " 4".
std::string numberText(double value);

}  // namespace varnolt
