// The listener's accuracy benchmark: makes beacon recordings as listeners
// meet them, reads recordings with the listener, and streams a long
// generated recording through it for the memory figure.
//
//   listen_bench generate DIR COUNT SEED [FIRST]
//                                          COUNT files per SNR and DIR/truth.tsv,
//                                          numbered from FIRST
//   listen_bench read FILE...              one line per file: what was heard
//   listen_bench long SECONDS              a generated stream of that length
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "listen/listener.h"
#include "listen/synth/beacon_synth.h"

namespace {

using namespace varnolt;
using namespace varnolt::listen;

// In dB. generate makes one file per entry for each number, so a COUNT of 10 gives 80 files.
const double kSnrs[] = {20, 10, 6, 3, 0, -3, -6, -9};

// Of ten draws of k, on average one gives a single letter, two a letter and a digit, two a pair of
// letters and five three letters.
std::string randomIdent(std::mt19937& random) {
  // E and T alone carry no speed: nothing tells one unit from three.
  const std::string letters = "ABCDFGHIJKLMNOPQRSUVWXYZ", all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string digits = "0123456789";
  std::uniform_int_distribution<int> kind(0, 9);
  const auto pick = [&](const std::string& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  const int k = kind(random);
  if (k == 0) return std::string(1, pick(letters));
  if (k <= 2) return std::string(1, pick(all)) + pick(digits);
  if (k <= 4) return std::string(1, pick(all)) + pick(all);
  return std::string(1, pick(all)) + pick(all) + pick(all);
}

// An avoidPitch of 0 leaves the pitch free; otherwise the pitch is drawn again until it lies at
// least 150 Hz away, so that two beacons in one recording stay apart.
synth::Beacon randomBeacon(std::mt19937& random, double avoidPitch) {
  std::uniform_real_distribution<double> u(0, 1);
  synth::Beacon b;
  b.ident = randomIdent(random);
  b.daid = u(random) < 0.4;
  b.negative = u(random) < 0.5;
  b.wpm = 5 + 5 * u(random);
  do {
    const double p = u(random);
    // About 35% of the pitches lie near 400 Hz, 35% near 1020 Hz and the rest between 300 and 1300
    // Hz. The next line shifts each by up to 3 Hz, and the loop's test sees the shifted value.
    b.pitchHz = p < 0.35 ? 400 : p < 0.7 ? 1020 : 300 + 1000 * u(random);
    b.pitchHz += (u(random) - 0.5) * 6;
  } while (avoidPitch > 0 && std::abs(b.pitchHz - avoidPitch) < 150);
  b.negativeDepthDb = 12 + 8 * u(random);
  // The length of a dot in seconds: the standard word PARIS has 50 units, and 60 s / 50 is 1.2.
  // That gives 0.24 s at 5 wpm and 0.12 s at 10 wpm.
  const double unit = 1.2 / b.wpm;
  // At least 12 units, so that slow keying keeps a clear pause: at 5 wpm the gap is never under
  // 2.88 s.
  b.gapSeconds = std::max(2.0 + 4 * u(random), 12 * unit);
  if (b.daid) {
    b.daidSeconds = std::max(1 + 1.5 * u(random), 7 * unit);  // clearly longer than a dash
    // Replaces the gap drawn above: here it spans the DAID and an equal silence on either side,
    // each at least 6 units. At 5 wpm that floor is 1.44 s, more than the 1.4 s the draw can
    // reach.
    b.gapSeconds = b.daidSeconds + 2 * std::max(0.6 + 0.8 * u(random), 6 * unit);
  }
  b.dotScale = 0.9 + 0.2 * u(random);
  b.dashScale = 0.9 + 0.2 * u(random);
  b.spaceScale = 0.9 + 0.2 * u(random);
  b.jitter = 0.03 * u(random);
  b.qsbDb = u(random) < 0.4 ? 10 : 0;
  b.qsbPeriodSeconds = 12 + 20 * u(random);
  b.startFraction = u(random);
  b.driftHz = (u(random) - 0.5) * 4;
  return b;
}

std::string identSent(const synth::Beacon& b) { return b.ident + (b.daid ? "=" : ""); }

// Returns 1 when the file cannot be opened. Each channel gets the same samples, interleaved, so
// averaging the channels in read gives the mono signal back.
int writeWav(const std::string& path, const std::vector<float>& mono, int rate, int channels,
             int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return 1;
  std::vector<float> frames(mono.size() * static_cast<std::size_t>(channels));
  // Clamped to full scale, the range a float sample has to keep to when it is stored as integer
  // PCM.
  for (std::size_t i = 0; i < mono.size(); ++i)
    for (int c = 0; c < channels; ++c)
      frames[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          std::clamp(mono[i], -1.0f, 1.0f);
  // sf_writef_float counts frames, not single samples, hence the mono size even for two channels.
  sf_writef_float(file, frames.data(), static_cast<sf_count_t>(mono.size()));
  sf_close(file);
  return 0;
}

// All random choices come from one generator in a fixed order, and FIRST enters only the file
// names. A further batch therefore needs another SEED as well as another FIRST, or it repeats the
// same recordings under new names.
int generate(const std::string& dir, int count, unsigned seed, int first) {
  const MorseTable table = readMorseTable();
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(0, 1);
  // Opened for appending, so the rows of earlier batches in the same directory stay.
  std::ofstream truth(dir + "/truth.tsv", std::ios::app);
  if (truth.tellp() == 0)
    truth << "file\tsnr\tpolarity\tident\twpm\tpitch\trate\tchannels\tformat\tseconds\tsecond\tgap"
             "\tdaid\tqsb\tdepth\n";
  const int rates[] = {8000, 11025, 16000, 22050, 44100, 48000};
  const int formats[] = {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT};
  const char* formatNames[] = {"s16", "s24", "f32"};
  for (int i = first; i < first + count; ++i) {
    for (double snr : kSnrs) {
      synth::Recording rec;
      rec.sampleRate = rates[std::uniform_int_distribution<int>(0, 5)(random)];
      rec.seconds = 20 + 15 * u(random);
      rec.snrDb = snr;
      rec.seed = static_cast<std::uint32_t>(random());
      rec.beacons.push_back(randomBeacon(random, 0));
      std::string second = "-";
      if (u(random) < 0.25) {
        synth::Beacon other = randomBeacon(random, rec.beacons[0].pitchHz);
        // Between 6 dB below and 6 dB above the first beacon, a factor of about 0.5 to 2 in
        // amplitude.
        other.level = rec.beacons[0].level * std::pow(10.0, (u(random) * 12 - 6) / 20);
        second = identSent(other) + (other.negative ? "/neg" : "/pos");
        rec.beacons.push_back(other);
      }
      const int channels = u(random) < 0.3 ? 2 : 1;
      const int f = std::uniform_int_distribution<int>(0, 2)(random);
      char name[64];
      // The sign is always written and the number padded: 7 at -3 dB is b007_-03.wav, at 10 dB
      // b007_+10.wav.
      std::snprintf(name, sizeof name, "b%03d_%+03d.wav", i, static_cast<int>(snr));
      // Bound only now, because the push_back of a second beacon can move the vector's elements
      // and would leave an earlier reference dangling.
      const synth::Beacon& b = rec.beacons[0];
      if (writeWav(dir + "/" + name, synth::render(table, rec), static_cast<int>(rec.sampleRate),
                   channels, formats[f]) != 0)
        return 1;
      // Written after the audio file, so a failed write leaves no row for it. The order of the
      // fields has to match the header above.
      truth << name << '\t' << snr << '\t' << (b.negative ? "neg" : "pos") << '\t' << identSent(b)
            << '\t' << b.wpm << '\t' << b.pitchHz << '\t' << rec.sampleRate << '\t' << channels
            << '\t' << formatNames[f] << '\t' << rec.seconds << '\t' << second << '\t'
            << b.gapSeconds << '\t' << (b.daid ? b.daidSeconds : 0) << '\t' << b.qsbDb << '/'
            << b.qsbPeriodSeconds << '\t' << b.negativeDepthDb << '\n';
    }
  }
  return 0;
}

// One line: file, seconds of audio, CPU seconds, then per signal
// polarity:pitch:heard:idents(first 8, comma-separated).
int read(int argc, char** argv) {
  const MorseTable table = readMorseTable();
  for (int a = 0; a < argc; ++a) {
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[a], SFM_READ, &info);
    // An unreadable file still gets its line and the loop goes on, so the output keeps one line
    // per argument.
    if (file == nullptr) {
      std::printf("%s\tunreadable\n", argv[a]);
      continue;
    }
    // Elapsed time on the steady clock, from here until finish returns: it takes in reading the
    // file and mixing it down, and whatever else the machine does meanwhile.
    const auto begin = std::chrono::steady_clock::now();
    Listener listener(info.samplerate, table);
    std::vector<float> frames(4096 * static_cast<std::size_t>(info.channels)), mono(4096);
    for (;;) {
      const sf_count_t got = sf_readf_float(file, frames.data(), 4096);
      if (got <= 0) break;
      for (sf_count_t i = 0; i < got; ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
          sum += frames[static_cast<std::size_t>(i * info.channels + c)];
        mono[static_cast<std::size_t>(i)] = sum / static_cast<float>(info.channels);
      }
      // Only the frames just read: after a short block the rest of mono still holds older samples.
      listener.feed(std::span(mono).first(static_cast<std::size_t>(got)));
    }
    sf_close(file);
    const ListenReport report = listener.finish();
    const double cpu =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s\t%.2f\t%.4f", argv[a], report.seconds, cpu);
    for (const HeardSignal& s : report.signals) {
      // The SNR stands between the heard text and the idents, as in neg:1020:KRT:6.0:KRT.
      std::printf("\t%s:%.0f:%s:%.1f:", s.polarity == Polarity::kNegative ? "neg" : "pos",
                  s.pitchHz, s.heard.c_str(), s.snrDb);
      for (std::size_t i = 0; i < s.idents.size() && i < 8; ++i)
        std::printf("%s%s", i ? "," : "", s.idents[i].c_str());
    }
    std::printf("\n");
  }
  return 0;
}

// Renders about a minute once and feeds it over and over, so the generated audio takes the same
// memory however long the stream is.
int longStream(double seconds) {
  const MorseTable table = readMorseTable();
  std::mt19937 random(7);
  synth::Recording rec;
  rec.sampleRate = 48000;
  rec.seconds = 60;
  rec.snrDb = 3;
  rec.beacons.push_back(randomBeacon(random, 0));
  // Fixed after the random draw, and before cycleSeconds measures the beacon, since the ident's
  // length is part of the cycle.
  rec.beacons[0].ident = "KRT";
  rec.beacons[0].negative = false;
  rec.beacons[0].daid = false;
  rec.beacons[0].jitter = 0;
  // A whole number of cycles, so that the minute repeats without a seam.
  const double cycle = synth::cycleSeconds(table, rec.beacons[0]);
  // With a cycle of 7 s, 60 / 7 rounds to 9 cycles and the minute becomes 63 s.
  rec.seconds = cycle * std::round(60 / cycle);
  const std::vector<float> minute = synth::render(table, rec);
  Listener listener(rec.sampleRate, table);
  const auto begin = std::chrono::steady_clock::now();
  // Whole minutes are fed, so the stream runs to SECONDS or somewhat past it: 100 asked for with a
  // minute of 63 s gives 126 s. Blocks are 0.1 s, the last of each minute shorter.
  for (double done = 0; done < seconds; done += rec.seconds)
    for (std::size_t i = 0; i < minute.size(); i += 4800)
      listener.feed(std::span(minute).subspan(i, std::min<std::size_t>(4800, minute.size() - i)));
  const ListenReport report = listener.finish();
  const double cpu =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("%.0f s of audio in %.2f s (%.0fx real time); %zu signals", report.seconds, cpu,
              report.seconds / cpu, report.signals.size());
  for (const HeardSignal& s : report.signals) std::printf(" %s x%d", s.heard.c_str(), s.repeats);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && (argc == 5 || argc == 6))
    return generate(argv[2], std::atoi(argv[3]), static_cast<unsigned>(std::atoi(argv[4])),
                    argc == 6 ? std::atoi(argv[5]) : 0);
  // Without files the loop in read has nothing to do and the status is 0.
  if (mode == "read") return read(argc - 2, argv + 2);
  if (mode == "long" && argc == 3) return longStream(std::atof(argv[2]));
  std::fprintf(stderr,
               "usage: listen_bench generate DIR COUNT SEED | read FILE... | long SECONDS\n");
  return 2;
}
