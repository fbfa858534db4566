// numericValue on arbitrary text: always a finite number, and numberText can
// always write it back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/numeric_value.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool startsNumber(std::string_view text) {
  return !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double value = varnolt::numericValue(text);
  check(std::isfinite(value), "finite value");

  // Blanks count nowhere.
  std::string packed;
  for (char c : text)
    if (c != ' ') packed += c;
  check(varnolt::numericValue(packed) == value, "blanks ignored");
  // A minus sign in front negates a plain number.
  if (startsNumber(text)) check(varnolt::numericValue("-" + text) == -value, "sign negates");

  const std::string written = varnolt::numberText(value);
  check(written.size() >= 2 && (written[0] == ' ' || written[0] == '-'), "number text form");
  return 0;
}
