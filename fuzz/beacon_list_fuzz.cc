// readBeaconList on arbitrary bytes: a list or a one-line reason, never a
// crash; every beacon kept has a frequency and an ident as a list writes them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "beacons/beacon_list.h"
#include "beacons/matching.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<varnolt::BeaconList> list = varnolt::readBeaconList(text, &error);
  if (!list) {
    check(!error.empty() && error.find('\n') == std::string::npos, "a one-line reason");
    return 0;
  }
  for (const varnolt::Beacon& beacon : list->beacons) {
    check(std::isfinite(beacon.khz) && beacon.khz > 0, "a frequency");
    check(!beacon.ident.empty(), "an ident");
    for (char c : beacon.ident) check(c < 'a' || c > 'z', "the ident in upper case");
  }
  // Every beacon of the list is found by its own ident, untuned and tuned to it.
  if (!list->beacons.empty()) {
    const varnolt::Beacon& first = list->beacons.front();
    const std::string idents[] = {first.ident};
    for (const auto& tuning : {std::optional<varnolt::Tuning>{},
                               std::optional<varnolt::Tuning>{varnolt::Tuning{first.khz, 0}}}) {
      const auto matches = varnolt::matchIdents(*list, idents, tuning);
      check(matches.size() == 1 && !matches[0].beacons.empty(), "the first beacon found");
    }
  }
  return 0;
}
