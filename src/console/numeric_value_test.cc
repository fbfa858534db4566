/*
 * Checks number reading against a table of typed texts, and number writing against a few fixed
 * values. The table covers signs, blanks, exponents, both "&" bases, text that stops being a
 * number part way, and values past the range of a double.
 */
#include "console/numeric_value.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace varnolt {
namespace {

// value is the exact double expected, with DBL_MAX where the text overflows.
struct ValueCase {
  const char* text;
  double value;
};

// clang-format off
const ValueCase kValueCases[] = {
  {"150",        150},     {" 1 5 0 ",  150},     {"150.5",      150.5},
  {"-12",        -12},     {"+7",       7},       {".5",         0.5},
  {"1e2",        100},     {"1E+2",     100},     {"25D-1",      2.5},
  {"2d1",        20},      {"1e",       1},       {"12abc",      12},
  {"",           0},       {"x",        0},       {"-",          0},
  {".",          0},       {"e5",       0},       {"&H96",       150},
  {"&hff",       255},     {"&O226",    150},     {"&226",       150},
  {"&H",         0},       {"&O9",      0},       {"0",          0},
  {"1 e 1",      10},      {"3.",       3},       {"+-1",        0},
  {"1e-400",     0},       {"1e400",    DBL_MAX}, {"-1e400",     -DBL_MAX},
  {"1e99999999999999999999", DBL_MAX},
  {"&HFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", DBL_MAX},
};
// clang-format on

TEST(NumericValue, ReadsLikeTheCommandLine) {
  // Exact comparison is intended: strtod rounds the text as the compiler rounds the literal, and
  // clamped results equal DBL_MAX itself. The text is printed on failure because the loop covers
  // many cases.
  for (const ValueCase& c : kValueCases) EXPECT_EQ(numericValue(c.text), c.value) << c.text;
}

// The sign column is filled for 0 as well, and a fraction loses its leading zero.
TEST(NumberText, BlankOrMinusThenDigits) {
  EXPECT_EQ(numberText(4), " 4");
  EXPECT_EQ(numberText(-4), "-4");
  EXPECT_EQ(numberText(0), " 0");
  EXPECT_EQ(numberText(0.5), " .5");
  EXPECT_EQ(numberText(150), " 150");
}

}  // namespace
}  // namespace varnolt
