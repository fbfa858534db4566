// The listener's bench of conditions: recordings made from what listeners
// meet on the band (not from the listener's own test synth), each family
// with its truth, and an 8-hour night streamed through the listener for its
// speed and memory.
//
//   conditions make DIR SEED        every family's recordings in DIR, DIR/truth.json
//   conditions night SECONDS SEED   a night of beacons coming and going, streamed
//                                   through the listener: seconds of audio, CPU
//                                   seconds, signals (the memory from /usr/bin/time)
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "listen/listener.h"
#include "morse/morse_table.h"

namespace {

using namespace varnolt;
// The sample count, the phase steps, the noise bandwidth and the WAV header use this rate, so
// nothing at or above 4000 Hz can be rendered.
constexpr double kRate = 8000;

// International Morse, written here from the code chart.
const char* patternOf(char c) {
  static const char* letters[] = {".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",
                                  "....", "..",   ".---", "-.-",  ".-..", "--",   "-.",
                                  "---",  ".--.", "--.-", ".-.",  "...",  "-",    "..-",
                                  "...-", ".--",  "-..-", "-.--", "--.."};
  static const char* digits[] = {"-----", ".----", "..---", "...--", "....-",
                                 ".....", "-....", "--...", "---..", "----."};
  // The argument must be A to Z or 0 to 9: anything else is taken for a digit and indexes outside
  // the table. randomIdent makes idents of these characters alone.
  return c >= 'A' && c <= 'Z' ? letters[c - 'A'] : digits[c - '0'];
}

// How cycleOf fills the time after the ident: silence, a dash in the middle of the gap, a dash of
// nine units, or one of three seconds at any speed.
enum class Daid { kNone, kFill, kNineUnits, kSeconds };

// The defaults give a positive beacon, on from the first sample to the last, with no fading,
// harmonics or separate carrier.
struct Beacon {
  std::string ident;
  bool negative = false;
  Daid daid = Daid::kNone;
  double wpm = 7, pitchHz = 1000, amplitude = 0.3;
  double gapSeconds = 4;
  double depthDb = 20;   // a negative's carrier down this far for its marks
  double start = 0, end = 1e9;
  double driftHz = 0;    // over the beacon's time
  double fadeDb = 0, fadePeriod = 10;
  // In dB against the keyed tone, the first entry being twice its pitch; render uses six at most.
  std::vector<double> harmonicsDb;  // 2nd, 3rd, ...
  double carrierOffsetHz = 0;       // A2A: a steady carrier this far below the keyed tone
  bool bothSidebands = false;
};

// Key-down spans of one cycle, in seconds, and the cycle's length.
struct Cycle {
  std::vector<std::pair<double, double>> marks;
  double length = 0;
};

// Timing jitter is drawn here once, so the repeats of a beacon's cycle within a recording are
// identical.
Cycle cycleOf(const Beacon& b, std::mt19937& random) {
  // The dot length in seconds by the PARIS convention: 0.2 s at 6 wpm.
  const double u = 1.2 / b.wpm;
  std::normal_distribution<double> jitter(1, 0.04);
  Cycle c;
  double t = 0;
  for (std::size_t i = 0; i < b.ident.size(); ++i) {
    const char* p = patternOf(b.ident[i]);
    for (std::size_t k = 0; p[k]; ++k) {
      const double len = (p[k] == '.' ? 1 : 3) * u * jitter(random);
      c.marks.push_back({t, t + len});
      t += len + u * jitter(random);
    }
    // The last element already left one unit behind it, so two more make the three-unit letter
    // space.
    t += 2 * u;
  }
  // Takes back the space after the last letter, so that t is the end of the ident, give or take
  // the jitter. For E at 6 wpm without jitter: the mark ends at 0.2, t goes to 0.4, then 0.8, and
  // comes back to 0.2.
  t -= 3 * u;
  switch (b.daid) {
    case Daid::kNone: t += b.gapSeconds; break;
    case Daid::kFill:  // the dash fills the gap: a letter space either side
      t += 3 * u;
      // The dash is positive only if the gap is longer than six units, which families sees to. The
      // cycle stays as long as without a DAID: ident plus gapSeconds.
      c.marks.push_back({t, t + b.gapSeconds - 6 * u});
      t += b.gapSeconds - 3 * u;
      break;
    case Daid::kNineUnits:
      t += 3 * u;
      c.marks.push_back({t, t + 9 * u});
      // Here the gap follows the dash, so the cycle grows by the dash and the space before it.
      t += 9 * u + b.gapSeconds;
      break;
    case Daid::kSeconds:
      t += 5 * u;
      c.marks.push_back({t, t + 3.0});
      t += 3.0 + b.gapSeconds;
      break;
  }
  c.length = t;
  return c;
}

struct Impulses {
  double perSecond = 0;  // static crashes
  bool agc = false;      // the receiver's gain drops while a strong tone sounds
};

struct Recording {
  std::string name, family;
  // The SNR is measured in 2.5 kHz and belongs to the first beacon of the list, whose amplitude
  // render uses to set the noise.
  double seconds = 30, snrDb = 10;
  std::vector<Beacon> beacons;
  Impulses qrn;
};

// Keyed envelope 0..1 of a beacon at time t (raised-cosine edges of 5 ms).
struct KeyedBeacon {
  Beacon b;
  Cycle cycle;
  // Seconds into the cycle at which the beacon stands when it comes on, from 0 up to the cycle's
  // length.
  double phase;
  double level(double t) const {
    // Off the air, a negative beacon's carrier is gone too, which is why this comes before the
    // polarity is looked at.
    if (t < b.start || t >= b.end) return 0;
    const double x = std::fmod(t - b.start + phase, cycle.length);
    double key = 0;
    for (const auto& [on, off] : cycle.marks) {
      const double edge = 0.005;
      if (x >= on - edge && x <= off + edge) {
        // The edges are centred on the on and off times: at x = on, a is 0.5 and the raised cosine
        // gives half level, so a mark measured at half level has its nominal length.
        const double a = std::clamp((x - on + edge) / (2 * edge), 0.0, 1.0);
        const double z = std::clamp((off + edge - x) / (2 * edge), 0.0, 1.0);
        key = std::max(key, std::min(0.5 - 0.5 * std::cos(std::numbers::pi * a),
                                     0.5 - 0.5 * std::cos(std::numbers::pi * z)));
      }
    }
    if (!b.negative) return key;
    const double floor = std::pow(10.0, -b.depthDb / 20);
    // Key down lowers the carrier to the floor instead of raising it: with a depth of 20 dB the
    // floor is 0.1, and the level goes from 1 to 0.1.
    return 1 - (1 - floor) * key;
  }
};

// Sums the beacons sample by sample, then adds the noise, then applies the receiver's gain and
// clips. The gain must come after the noise, so that the noise swells in the spaces as the gain
// recovers. The same recording and seed give the same samples.
std::vector<float> render(const Recording& r, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<KeyedBeacon> keyed;
  for (const Beacon& b : r.beacons) {
    Cycle c = cycleOf(b, random);
    const double phase = std::uniform_real_distribution<double>(0, c.length)(random);
    keyed.push_back({b, std::move(c), phase});
  }
  const auto n = static_cast<std::size_t>(r.seconds * kRate);
  std::vector<float> out(n);
  // Callers that want the SNR to be the loudest beacon's put that one first. With amplitude 0.3
  // and 10 dB the tone's power is 0.045, the noise power over 4000 Hz is 0.045 / 6.25 = 0.0072,
  // and sigma is about 0.085.
  const double strongest = r.beacons.empty() ? 0.3 : r.beacons[0].amplitude;
  // White noise for the SNR of the strongest beacon in 2.5 kHz.
  const double sigma =
      std::sqrt(strongest * strongest / 2 / (std::pow(10.0, r.snrDb / 10) * 2500 / (kRate / 2)));
  std::normal_distribution<double> gauss(0, 1);
  std::uniform_real_distribution<double> uniform(0, 1);
  // Eight slots for each beacon: the first holds the keyed tone's phase, the second the steady
  // carrier's. Phases are accumulated rather than computed from t, so a change of pitch makes no
  // jump in the wave.
  std::vector<double> phases(keyed.size() * 8, 0);
  double crashLeft = 0, crashLevel = 0, gain = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double x = 0, loud = 0;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      const Beacon& b = keyed[k].b;
      double level = keyed[k].level(t);
      if (t < b.start || t >= b.end) continue;
      // The exponent swings between 0 and -fadeDb / 20 over one period: a 20 dB fade takes the
      // level from 1 to 0.1 at half the period and back. It acts on the keyed level, so a separate
      // carrier does not fade.
      if (b.fadeDb > 0)
        level *= std::pow(10.0, -b.fadeDb / 40 * (1 - std::cos(2 * std::numbers::pi * t / b.fadePeriod)));
      const double span = std::max(b.end - b.start, 1.0);
      const double pitch = b.pitchHz + b.driftHz * ((std::min(t, b.end) - b.start) / span - 0.5);
      double& ph = phases[k * 8];
      ph += 2 * std::numbers::pi * pitch / kRate;
      double tone = std::sin(ph);
      for (std::size_t h = 0; h < b.harmonicsDb.size() && h < 6; ++h)
        tone += std::pow(10.0, b.harmonicsDb[h] / 20) * std::sin(ph * static_cast<double>(h + 2));
      // The amplitude is the fundamental's; harmonics come on top of it.
      double sample = b.amplitude * level * tone;
      if (b.carrierOffsetHz > 0) {
        // The keyed tone is a sideband of a steady carrier.
        double& cp = phases[k * 8 + 1];
        cp += 2 * std::numbers::pi * (pitch - b.carrierOffsetHz) / kRate;
        // Not multiplied by the level: the carrier stands through marks and gaps alike, half as
        // strong again as the keyed tone at full level.
        sample += 1.5 * b.amplitude * std::sin(cp);
        if (b.bothSidebands) {
          double& lp = phases[k * 8 + 2];
          lp += 2 * std::numbers::pi * (pitch - 2 * b.carrierOffsetHz) / kRate;
          sample += b.amplitude * level * std::sin(lp);
        }
      }
      x += sample;
      // The loudest single keyed tone, not the sum and without the carrier; the gain below follows
      // it.
      loud = std::max(loud, level * b.amplitude);
    }
    double noise = sigma * gauss(random);
    if (r.qrn.perSecond > 0) {
      // A new crash can begin only when the last has run out. At 1.5 a second the chance is 1.5 /
      // 8000 for a sample.
      if (crashLeft <= 0 && uniform(random) < r.qrn.perSecond / kRate) {
        // Counted in samples: 5 to 60 ms, or 40 to 480 samples.
        crashLeft = (0.005 + 0.055 * uniform(random)) * kRate;
        crashLevel = 4 + 11 * uniform(random);
      }
      if (crashLeft > 0) {
        // A crash is the background noise made 4 to 15 times stronger, so it scales with the
        // recording's SNR.
        noise *= crashLevel;
        --crashLeft;
      }
    }
    x += noise;
    if (r.qrn.agc) {
      // Gain falls fast when a strong tone comes, rises slowly in its spaces.
      const double want = 1 / (1 + 8 * loud);
      // One-pole smoothing with two speeds: falling, the time constant is about 100 samples or
      // 12.5 ms; rising, about 3300 samples or 0.4 s. A tone of 0.3 pulls the gain towards 1 /
      // 3.4, about 0.29.
      gain += (want < gain ? 0.01 : 0.0003) * (want - gain);
      x *= gain * 3;
    }
    // Crashes can pass full scale, and are clipped here to the range written to the 16-bit file.
    out[i] = static_cast<float>(std::clamp(x, -1.0, 1.0));
  }
  return out;
}

std::string randomIdent(std::mt19937& random) {
  // E and T are left out for idents of one letter, where the whole ident would be a single dot or
  // dash.
  const std::string letters = "ABCDFGHIJKLMNOPQRSUVWXYZ", all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const auto pick = [&](const std::string& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  // Half of the draws give three letters; one letter, a letter with a digit, and two letters get a
  // sixth each. Repeats are possible.
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0: return std::string(1, pick(letters));
    case 1: return std::string(1, pick(all)) + static_cast<char>('0' + random() % 10);
    case 2: return std::string(1, pick(all)) + pick(all);
    default: return std::string(1, pick(all)) + pick(all) + pick(all);
  }
}

// The draws come from the shared generator in this order, so adding, dropping or moving one
// changes the recordings that follow for the same seed.
Beacon randomBeacon(std::mt19937& random) {
  std::uniform_real_distribution<double> u(0, 1);
  Beacon b;
  b.ident = randomIdent(random);
  b.negative = u(random) < 0.4;
  b.wpm = 5 + 6 * u(random);
  b.pitchHz = 350 + 1300 * u(random);
  b.gapSeconds = 2 + 4 * u(random);
  b.depthDb = 12 + 18 * u(random);
  return b;
}

void writeWav(const std::string& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
  sf_write_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

// Nothing is escaped, so the text must hold no quotes, backslashes or control characters; the
// family names, file names and idents made here have none.
std::string json(const std::string& s) { return "\"" + s + "\""; }

std::string truthOf(const Recording& r) {
  std::string out = "{\"family\": " + json(r.family) + ", \"snr_db\": " + std::to_string(r.snrDb) +
                    ", \"seconds\": " + std::to_string(r.seconds) + ", \"beacons\": [";
  for (std::size_t i = 0; i < r.beacons.size(); ++i) {
    const Beacon& b = r.beacons[i];
    // A DAID is marked in the truth by an equals sign after the ident.
    const std::string ident = b.ident + (b.daid == Daid::kNone ? "" : "=");
    char line[512];
    // Times are cut to the recording, so the default end of 1e9 comes out as its length.
    std::snprintf(line, sizeof line,
                  "%s{\"ident\": \"%s\", \"polarity\": \"%s\", \"pitch_hz\": %.1f, \"wpm\": %.2f, "
                  "\"start_s\": %.2f, \"end_s\": %.2f, \"offset_hz\": %.1f}",
                  i ? ", " : "", ident.c_str(), b.negative ? "negative" : "positive", b.pitchHz,
                  b.wpm, std::max(0.0, b.start), std::min(r.seconds, b.end), b.carrierOffsetHz);
    out += line;
  }
  return out + "]}";
}

std::vector<Recording> families(std::mt19937& random) {
  std::vector<Recording> all;
  std::uniform_real_distribution<double> u(0, 1);
  const auto add = [&](std::string family, double snr, double seconds, std::vector<Beacon> beacons,
                       Impulses qrn = {}) {
    Recording r;
    r.family = std::move(family);
    r.snrDb = snr;
    r.seconds = seconds;
    r.beacons = std::move(beacons);
    r.qrn = qrn;
    // The number is the place in the whole list, not within the family, and must be taken before
    // the push: the 42 steady recordings are 0 to 41, and the first scan is scan-42.wav.
    r.name = r.family + "-" + std::to_string(all.size()) + ".wav";
    all.push_back(std::move(r));
  };
  for (double snr : {20, 10, 3, 0, -3, -6, -9})
    for (int i = 0; i < 6; ++i) {
      std::vector<Beacon> beacons{randomBeacon(random)};
      if (i % 3 == 0) {
        Beacon second = randomBeacon(random);
        // Keeps the two at least 150 Hz apart: a second tone 149 Hz below the first ends up 151 Hz
        // above it.
        if (std::abs(second.pitchHz - beacons[0].pitchHz) < 150) second.pitchHz += 300;
        // Below the default 0.3, so the first beacon stays the strongest and the SNR is its own.
        second.amplitude = 0.2;
        beacons.push_back(second);
      }
      add("steady", snr, 40, beacons);
    }
  for (int i = 0; i < 8; ++i) {
    std::vector<Beacon> beacons;
    double t = 1;
    const int count = 4 + static_cast<int>(random() % 3);
    for (int k = 0; k < count; ++k) {
      Beacon b = randomBeacon(random);
      // About four in ten come on within 5 Hz of the one before, so pitch alone does not tell the
      // two apart. This needs the list still in order of time.
      if (k > 0 && u(random) < 0.4) b.pitchHz = beacons.back().pitchHz + 10 * (u(random) - 0.5);
      b.start = t;
      b.end = t + 25 + 35 * u(random);
      b.amplitude = 0.15 + 0.25 * u(random);
      // The next beacon starts between half a second before this one's end and a second and a half
      // after it, so some overlap.
      t = b.end + 2 * u(random) - 0.5;
      beacons.push_back(b);
    }
    // Loudest first, because render takes the noise level from the first beacon. It must wait
    // until the loop is done, since the loop reads the previous beacon from the back.
    std::ranges::stable_sort(beacons, {}, [](const Beacon& b) { return -b.amplitude; });
    add("scan", 10, t + 1, beacons);
  }
  for (Daid form : {Daid::kFill, Daid::kNineUnits, Daid::kSeconds})
    for (int i = 0; i < 6; ++i) {
      Beacon b = randomBeacon(random);
      b.daid = form;
      b.negative = i % 2 == 1;
      // At least twelve units of gap, which leaves the filling dash six units or more: at 6 wpm, a
      // gap of 2.4 s and a dash of 1.2 s.
      if (form == Daid::kFill) b.gapSeconds = std::max(b.gapSeconds, 12 * 1.2 / b.wpm);
      add("daid", i < 3 ? 10 : 0, 45, {b});
    }
  for (int i = 0; i < 8; ++i) {
    Beacon b = randomBeacon(random);
    b.fadeDb = 10 + 10 * u(random);
    b.fadePeriod = 4 + 26 * u(random);
    add("fading", i % 2 ? 0 : 10, 50, {b});
  }
  for (int i = 0; i < 6; ++i) {
    Beacon b = randomBeacon(random);
    // A negative's tone sounds through the gaps and would hold the gain down there; a positive one
    // lets it recover.
    b.negative = false;
    add("agc-static", i % 2 ? 0 : 10, 45, {b}, Impulses{1.5, true});
  }
  for (int i = 0; i < 6; ++i) {
    Beacon b = randomBeacon(random);
    b.carrierOffsetHz = i % 2 ? 1020 : 400;
    // The pitch range lies above the offset, so the carrier stays at a positive frequency: 100 to
    // 500 Hz for the 400 Hz offset, 80 to 480 Hz for 1020.
    b.pitchHz = (i % 2 ? 1100 : 500) + 400 * u(random);
    b.bothSidebands = i % 3 == 0 && b.pitchHz - 2 * b.carrierOffsetHz > 250;
    add("a2a", i < 3 ? 10 : 0, 45, {b});
  }
  for (int i = 0; i < 6; ++i) {
    Beacon b = randomBeacon(random);
    // Low enough that the fourth harmonic, 2800 Hz at most, stays below half the sample rate.
    b.pitchHz = 300 + 400 * u(random);
    b.harmonicsDb = {-10 - 10 * u(random), -12 - 10 * u(random), -18 - 8 * u(random)};
    std::vector<Beacon> beacons{b};
    if (i % 2 == 0) {
      Beacon near2 = randomBeacon(random);
      // A real beacon 4 to 8% above the second harmonic: for a pitch of 500 Hz, between 1040 and
      // 1080 Hz.
      near2.pitchHz = 2 * b.pitchHz * (1.04 + 0.04 * u(random));
      near2.amplitude = 0.25;
      beacons.push_back(near2);
    }
    add("harmonics", 10, 40, beacons);
  }
  for (int i = 0; i < 6; ++i) {
    Beacon b = randomBeacon(random);
    b.driftHz = (u(random) < 0.5 ? -1 : 1) * (12 + 30 * u(random));
    add("drift", i % 2 ? 0 : 10, 50, {b});
  }
  for (int i = 0; i < 2; ++i) {
    // Half-minute pieces of many beacons joined into one long file.
    std::vector<Beacon> beacons;
    double t = 0;
    for (int k = 0; k < 24; ++k) {
      Beacon b = randomBeacon(random);
      b.start = t;
      b.end = t + 30;
      t += 30;
      beacons.push_back(b);
    }
    add("night", 10, t, beacons);
  }
  return all;
}

// The directory must exist already. One generator picks the beacons, while each recording is
// rendered from its own seed, so a change to how one is rendered leaves the others as they were.
int make(const std::string& dir, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::ofstream truth(dir + "/truth.json");
  truth << "{\n";
  const std::vector<Recording> all = families(random);
  for (std::size_t i = 0; i < all.size(); ++i) {
    writeWav(dir + "/" + all[i].name, render(all[i], seed * 1000 + static_cast<std::uint32_t>(i)));
    truth << "  " << json(all[i].name) << ": " << truthOf(all[i]) << (i + 1 < all.size() ? ",\n" : "\n");
  }
  truth << "}\n";
  return 0;
}

// A night: beacons coming and going, eight on at a time, streamed in blocks.
int night(double seconds, std::uint32_t seed) {
  std::mt19937 random(seed);
  const MorseTable table = readMorseTable();
  // One listener takes the whole night, so what it keeps from block to block counts in the run's
  // memory.
  listen::Listener listener(kRate, table);
  const double block = 600;  // rendered ten minutes at a time
  const std::clock_t began = std::clock();
  double spent = 0;
  for (double t = 0; t < seconds; t += block) {
    Recording r;
    r.seconds = std::min(block, seconds - t);
    r.snrDb = 6;
    for (int k = 0; k < 8; ++k) {
      Beacon b = randomBeacon(random);
      // The 330 Hz steps with up to 50 Hz added keep neighbours at least 280 Hz apart.
      b.pitchHz = 300 + 330 * k + 50 * std::uniform_real_distribution<double>(0, 1)(random);
      b.amplitude = 0.05 + 0.05 * k / 8.0;
      b.start = std::uniform_real_distribution<double>(0, 300)(random);
      // An end past the block is cut off with it; the next block draws eight new beacons.
      b.end = b.start + std::uniform_real_distribution<double>(200, 600)(random);
      r.beacons.push_back(b);
    }
    const std::vector<float> samples = render(r, seed + static_cast<std::uint32_t>(t));
    // The clock is read around the feeding alone, so rendering the audio does not count as the
    // listener's time.
    const std::clock_t before = std::clock();
    for (std::size_t i = 0; i < samples.size(); i += 8192)
      listener.feed(std::span(samples).subspan(i, std::min<std::size_t>(8192, samples.size() - i)));
    spent += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  }
  const std::clock_t before = std::clock();
  const listen::ListenReport report = listener.finish();
  // The work done in finish belongs to the listener's cost as well.
  spent += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  (void)began;
  std::printf("%.0f s of audio, listener %.1f s CPU (%.0fx real time), %zu signals\n", seconds,
              spent, seconds / spent, report.signals.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4) return make(argv[2], static_cast<std::uint32_t>(std::stoul(argv[3])));
  if (mode == "night" && argc == 4)
    return night(std::stod(argv[2]), static_cast<std::uint32_t>(std::stoul(argv[3])));
  std::fputs("usage: conditions make DIR SEED | conditions night SECONDS SEED\n", stderr);
  return 2;
}
