#include "morse/play_requests.h"

#include <span>

namespace varnolt {
namespace {

using Requests = std::span<const std::string_view>;

// clang-format off
constexpr std::string_view kDot[]          = {"L9", "A"};
constexpr std::string_view kDash[]         = {"L4", "A"};
constexpr std::string_view kElementGap[]   = {"P19"};
constexpr std::string_view kCharacterGap[] = {"P3"};

// The sound that closes each pass: the pause, or the DAID, between repeats.
constexpr std::string_view kPositiveGap[]  = {"P1"};
constexpr std::string_view kNegativeGap[]  = {"P19", "L1", "A1"};
constexpr std::string_view kPositiveDaid[] = {"L1", "A", "P3"};
constexpr std::string_view kNegativeDaid[] = {"P1", "A"};

//                                        line is not "-"        line is "-"
constexpr Requests kEndOfRepeat[2][2] = {{Requests(kPositiveGap),  Requests(kNegativeGap)},   // no DAID
                                         {Requests(kPositiveDaid), Requests(kNegativeDaid)}}; // DAID
// clang-format on

void append(std::vector<std::string_view>& out, Requests requests) {
  out.insert(out.end(), requests.begin(), requests.end());
}

}  // namespace

std::vector<std::string_view> repetitionRequests(std::string_view playLine, bool daid,
                                                 bool negative) {
  std::vector<std::string_view> out;
  // Each position looks at the one after it; the last is never walked itself.
  for (std::size_t p = 0; p + 1 < playLine.size();) {
    if (p == 0 && daid && negative) {
      ++p;  // the negative's first unit belongs to the DAID before it
      continue;
    }
    const bool tone = playLine[p] == '_';
    const bool run = playLine[p + 1] == playLine[p];
    append(out, tone ? Requests(run ? kDash : kDot) : Requests(run ? kCharacterGap : kElementGap));
    p += run ? 3 : 1;
  }
  append(out, kEndOfRepeat[daid][negative]);
  return out;
}

}  // namespace varnolt
