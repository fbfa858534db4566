// A generated stretch of the band for the band benchmark: at least 30 NDBs
// on a 0.5 kHz grid (some closer), 0-25 dB carrier to noise in 2.5 kHz, A2A
// on one or both sidebands at 400, 1020 or 1050 Hz and A1A, a third negative,
// some with a DAID, some fading, one missing from the list and list rows
// with no beacon on the air; a fixed seed.
//   band_gen RATE SECONDS DIR [SEED]
// writes DIR/band_<stamp>_<centre>Hz_IQ.wav (16-bit I/Q), DIR/truth.csv and DIR/list.csv.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "band/synth/band_synth.h"
#include "morse/morse_table.h"

namespace {

using varnolt::band::synth::BandBeacon;

constexpr double kCentreHz = 350000;
constexpr int kBeacons = 36;
constexpr int kNotOnAir = 5;

std::string randomIdent(std::mt19937& random, std::set<std::string>& used) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (;;) {
    const int length = std::uniform_int_distribution<int>(2, 3)(random);
    std::string ident;
    for (int i = 0; i < length; ++i)
      ident += letters[std::uniform_int_distribution<std::size_t>(0, 25)(random)];
    if (used.insert(ident).second) return ident;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: band_gen RATE SECONDS DIR [SEED]\n", stderr);
    return 2;
  }
  const double rate = std::atof(argv[1]), seconds = std::atof(argv[2]);
  const std::string dir = argv[3];
  const auto seed = static_cast<std::uint32_t>(argc > 4 ? std::atoi(argv[4]) : 1);
  std::mt19937 random(seed);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  // Slots on a 0.5 kHz grid within the band's flat middle; every sixth beacon
  // beside the one before it, 0.5 kHz or less apart.
  const int half = static_cast<int>((rate / 2 * 0.9 - 3000) / 500);
  std::vector<double> offsets;
  std::set<int> taken;
  while (static_cast<int>(offsets.size()) < kBeacons) {
    int slot = std::uniform_int_distribution<int>(-half, half)(random);
    if (offsets.size() % 6 == 5 && !taken.count(slot + 1) && slot + 1 <= half)
      slot = static_cast<int>(std::lround(offsets.back() / 500)) + 1;
    if (taken.count(slot) || slot == 0) continue;
    taken.insert(slot);
    offsets.push_back(slot * 500.0);
  }
  std::set<std::string> used;
  std::vector<BandBeacon> beacons;
  const double tones[] = {400, 1020, 1020, 1050};
  for (int i = 0; i < kBeacons; ++i) {
    BandBeacon b;
    b.keying.ident = randomIdent(random, used);
    b.keying.negative = i % 3 == 1;
    b.keying.daid = i % 7 == 3;
    b.keying.wpm = uniform(6, 11);
    b.keying.gapSeconds = uniform(2, 6);
    b.keying.jitter = 0.03;
    b.keying.startFraction = uniform(0, 1);
    b.offsetHz = offsets[static_cast<std::size_t>(i)] + uniform(-3, 3);
    b.a2a = i % 3 != 2;
    b.toneHz = tones[i % 4];
    const int sides = i % 5;  // both, both, upper, lower, both
    b.lsb = sides != 2;
    b.usb = sides != 3;
    b.cnrDb = 25.0 * (i % 12) / 11 + uniform(-0.5, 0.5);
    b.cnrDb = std::clamp(b.cnrDb, 0.0, 25.0);
    if (i % 4 == 0) {
      b.qsbDb = uniform(6, 12);
      b.qsbPeriodSeconds = uniform(20, 60);
    }
    beacons.push_back(b);
  }
  const varnolt::MorseTable& table = varnolt::builtInMorseTable();
  const std::string wav = dir + "/band_20261231_220000Z_350000Hz_IQ.wav";
  std::FILE* truth = std::fopen((dir + "/truth.csv").c_str(), "w");
  std::FILE* list = std::fopen((dir + "/list.csv").c_str(), "w");
  if (!truth || !list) return 1;
  std::fputs("khz,ident,emission,polarity,daid,lsb,usb,tone_hz,cnr_db,qsb_db,cycle_s,listed\n",
             truth);
  std::fputs("KHz,ID,Location,Sec,LSB,USB\n", list);
  for (int i = 0; i < kBeacons; ++i) {
    const BandBeacon& b = beacons[static_cast<std::size_t>(i)];
    const double khz = (kCentreHz + b.offsetHz) / 1000;
    const double cycle = varnolt::listen::synth::cycleSeconds(table, b.keying);
    const bool listed = i != kBeacons - 1;  // the last is unlisted
    std::fprintf(truth, "%.3f,%s,%s,%s,%d,%d,%d,%.0f,%.1f,%.1f,%.2f,%d\n", khz,
                 b.keying.ident.c_str(), b.a2a ? "A2A" : "A1A",
                 b.keying.negative ? "negative" : "positive", b.keying.daid ? 1 : 0, b.a2a && b.lsb,
                 b.a2a && b.usb, b.toneHz, b.cnrDb, b.qsbDb, cycle, listed);
    if (!listed) continue;
    const std::string lsb = b.a2a && b.lsb ? std::to_string(static_cast<int>(b.toneHz)) : "";
    const std::string usb = b.a2a && b.usb ? std::to_string(static_cast<int>(b.toneHz)) : "";
    std::fprintf(list, "%.1f,%s,Place %d,%.1f,%s,%s\n", std::round(khz * 10) / 10,
                 b.keying.ident.c_str(), i, cycle, lsb.c_str(), usb.c_str());
  }
  // Rows with no beacon on the air: some on free slots, some with an ident on the air elsewhere.
  for (int i = 0; i < kNotOnAir; ++i) {
    int slot;
    do slot = std::uniform_int_distribution<int>(-half, half)(random);
    while (taken.count(slot));
    taken.insert(slot);
    const std::string ident =
        i < 2 ? beacons[static_cast<std::size_t>(i)].keying.ident : randomIdent(random, used);
    std::fprintf(list, "%.1f,%s,Silent %d,,,\n", (kCentreHz + slot * 500.0) / 1000, ident.c_str(),
                 i);
  }
  std::fclose(truth);
  std::fclose(list);

  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(wav.c_str(), SFM_WRITE, &info);
  if (!out) return 1;
  varnolt::band::synth::BandSynth synth(table, rate, seconds, beacons, seed, 0.01);
  std::vector<std::complex<float>> block(65536);
  std::vector<float> interleaved(2 * block.size());
  for (std::size_t got; (got = synth.render(block)) > 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      interleaved[2 * i] = block[i].real();
      interleaved[2 * i + 1] = block[i].imag();
    }
    sf_writef_float(out, interleaved.data(), static_cast<sf_count_t>(got));
  }
  sf_close(out);
  std::printf("%s\n", wav.c_str());
  return 0;
}
