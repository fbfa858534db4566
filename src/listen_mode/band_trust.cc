/*
 * Sorts a reading into logged, shown as a guess or dropped, by confidence and listing first, then
 * duration, then the ident's form.
 */
#include "listen_mode/band_trust.h"

#include <algorithm>

#include "beacons/beacon_list.h"
#include "listen_mode/report_text.h"

namespace varnolt {
namespace {

bool keyedLikeAnIdent(std::string_view ident) {
  const std::string_view bare = bareIdent(ident);
  // all_of holds for an empty range, so a lone "=" must be refused separately.
  return !bare.empty() && bare.size() <= kLongestIdent && std::ranges::all_of(bare, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

BandTrust bandTrustOf(const listen::HeardSignal& heard, std::string_view ident, bool listed) {
  if (listed || heard.confidence >= kSureConfidence) return BandTrust::kHeard;
  const double seconds = heard.lastSeconds - heard.firstSeconds;
  // With an 8 s cycle, 6.9 s is junk and exactly 8 s passes.
  if (seconds < std::max(heard.cycleSeconds, kShortestUnsureSeconds)) return BandTrust::kJunk;
  return keyedLikeAnIdent(ident) ? BandTrust::kUnsure : BandTrust::kJunk;
}

}  // namespace varnolt
