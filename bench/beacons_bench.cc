// Reading a beacon list of 100 000 rows from memory and matching the readings
// of a heard "FA=" against it: the library's share of a --beacons run, without
// the process start-up and the file read (bench/beacons_compare.sh has those).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "beacons/beacon_list.h"
#include "beacons/matching.h"

namespace varnolt {
namespace {

// Rows like the public lists': quoted locations, UTF-8, a comment now and then.
std::string listText(int rows) {
  std::mt19937 random(13);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const places[] = {"Dresden", "\"Saint-Rémy, Provence\"", "Drevsjø", "Łódź",
                                "\"Cap \"\"Nord\"\"\""};
  std::string text = "KHz,ID,Sec,LSB,USB,ITU,GSQ,Location,PWR\n";
  for (int i = 0; i < rows; ++i) {
    if (i % 997 == 0) text += "# ---- part ----\n";
    std::string ident;
    for (int n = 2 + pick(2); n > 0; --n) ident += static_cast<char>('A' + pick(26));
    if (i % 5000 == 0) ident = "SRT";
    text += std::to_string(190 + pick(15600) / 10.0).substr(0, 5) + "," + ident +
            ",8.5,1020,1020,DEU,JO61," + places[pick(5)] + ",25\n";
  }
  return text + "440,DRE,8.0,1020,1020,DEU,JO61,\"Dresden, Klotzsche\",25\n";
}

void BM_ReadBeaconList(benchmark::State& state) {
  const std::string text = listText(static_cast<int>(state.range(0)));
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(readBeaconList(text, &error));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadBeaconList)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MatchReadingsOfFA(benchmark::State& state) {
  std::string error;
  const BeaconList list = *readBeaconList(listText(100000), &error);
  const std::vector<std::string> idents = {"DRE", "DRT", "SRE", "SRT"};
  for (auto _ : state) benchmark::DoNotOptimize(matchIdents(list, idents, Tuning{440, 1}));
}
BENCHMARK(BM_MatchReadingsOfFA)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnolt
