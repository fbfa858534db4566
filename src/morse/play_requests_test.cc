#include "morse/play_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "morse/keying_display.h"

namespace varnolt {
namespace {

struct RequestsCase {
  std::string_view keying;  // "+IDENT" or "-IDENT", as playback sounds it
  std::vector<std::string_view> requests;
};

// One pass: a dot, a dash and the gaps between them as the line holds them,
// then the pause or the DAID that closes the pass, for each of the four kinds.
TEST(RepetitionRequests, SoundEachUnitOfTheLineThenThePassEnd) {
  // clang-format off
  const RequestsCase cases[] = {
    {"+A",  {"L9", "A", "P19", "L4", "A", "P1"}},
    {"-A",  {"P19", "L9", "A", "P3", "P19", "L1", "A1"}},
    // The DAID's blanks lead the positive; the negative's first unit is the DAID's own.
    {"+A=", {"P19", "L9", "A", "P19", "L4", "A", "P3", "P3", "L1", "A", "P3"}},
    {"-A=", {"P19", "L9", "A", "P3", "L4", "A", "P1", "A"}},
  };
  // clang-format on
  for (const RequestsCase& c : cases) {
    const bool negative = c.keying[0] == '-';
    const KeyingDisplay display = keyingDisplay(builtInMorseTable(), c.keying.substr(1));
    const std::string playLine = negative ? display.negativeLine : display.positiveLine + " ";
    EXPECT_EQ(repetitionRequests(playLine, display.daid, negative), c.requests) << c.keying;
  }
}

}  // namespace
}  // namespace varnolt
