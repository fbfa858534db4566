#include "band/band_listener.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "band/carrier_finder.h"
#include "band/channel_bank.h"
#include "band/worker_pool.h"
#include "listen/listener.h"

namespace varnolt::band {
namespace {

// The channels run this far behind the carrier search, so that a carrier
// found once the recent spectrum shows it has its channel from where it
// began; at most this many samples (12 MB, 7.8 s at 192 kHz): the search
// finds a carrier within a few seconds, and the band's memory is bounded.
constexpr double kLookBackSeconds = 10;
constexpr std::size_t kLookBackMaxSamples = 1'500'000;
// The spectrum is searched for new carriers this often, once it holds this much.
constexpr double kSearchEverySeconds = 1;
constexpr double kSearchFromSeconds = 3;
// A carrier this near one with a channel already is that one.
constexpr double kSameCarrierHz = 30;
// Beyond this many channels, carriers are not given one (a bounded cost
// whatever the band holds).
constexpr std::size_t kMostChannels = 200;
// The tones a beacon keys, from its carrier.
constexpr double kToneOffsetsHz[] = {-1050, -1020, -400, 400, 1020, 1050};
// A neighbour's carrier and tone offsets are notched out of a channel, but
// not within this of the channel's own.
constexpr double kOwnToneHz = 40;
// A neighbour's keying still shows beside the notch its tone is taken out
// with (a strong one's, a few times the noise, up to some 80 Hz away): its
// channel's listener follows no tone this near it, nor the tone's keying
// that the notch leaves.
constexpr double kNeighbourReachHz = 100;
// A strong keyed carrier's skirt: this far from it (Hz), and this far under it (dB).
constexpr double kSkirtHz = 150, kSkirtBelowDb = 20;
// Audio handed to each channel's listener at a time.
constexpr double kListenBlockSeconds = 1;
// The carrier's frequency measured over the whole recording within this of
// where it was found.
constexpr double kMeasureWithinHz = 8;

// A neighbour's carrier this near one of a channel's own tone offsets is
// not taken out with the filterbank's notch, which would take the tone too,
// but with one this wide (Hz) in the channel's audio: a steady carrier goes,
// a keyed tone 15 Hz away stays.
constexpr double kNarrowNotchHz = 4;

// A second-order notch at one pitch: zeros on the unit circle, poles just inside.
class NarrowNotch {
 public:
  NarrowNotch(double pitchHz, double rate) {
    const double w = 2 * std::numbers::pi * pitchHz / rate;
    const double r = 1 - std::numbers::pi * kNarrowNotchHz / rate;
    c_ = 2 * std::cos(w);
    a1_ = 2 * r * std::cos(w);
    a2_ = r * r;
    // Unit gain far from the notch: at 0 Hz the zeros give 2 - c, the poles 1 - a1 + a2.
    gain_ = (1 - a1_ + a2_) / (2 - c_);
  }
  void apply(std::span<float> audio) {
    for (float& sample : audio) {
      const double x = sample;
      const double y = gain_ * (x - c_ * x1_ + x2_) + a1_ * y1_ - a2_ * y2_;
      x2_ = x1_;
      x1_ = x;
      y2_ = y1_;
      y1_ = y;
      sample = static_cast<float>(y);
    }
  }

 private:
  double c_, a1_, a2_, gain_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// First in, first out, in a fixed ring.
class SampleDelay {
 public:
  explicit SampleDelay(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return ring_.size(); }
  void push(std::complex<float> sample) {
    ring_[(head_ + size_) % ring_.size()] = sample;
    ++size_;
  }
  // Up to out.size() of the oldest samples, taken out.
  std::size_t pop(std::span<std::complex<float>> out) {
    const std::size_t count = std::min(out.size(), size_);
    for (std::size_t i = 0; i < count; ++i) out[i] = ring_[(head_ + i) % ring_.size()];
    head_ = (head_ + count) % ring_.size();
    size_ -= count;
    return count;
  }

 private:
  std::vector<std::complex<float>> ring_;
  std::size_t head_ = 0, size_ = 0;
};

}  // namespace

struct BandListener::State {
  struct Channel {
    double offsetHz;
    std::unique_ptr<listen::Listener> listener;
    std::vector<NarrowNotch> notches;  // neighbours' carriers beside its own tones
    std::vector<float> block;          // the block of its audio being listened to
    bool signalRead = false;           // written by the channel's task only
    listen::ListenReport report;
  };
  double rate;
  const MorseTable& table;
  CarrierFinder finder;
  ChannelBank bank;
  SampleDelay delay;
  WorkerPool pool;
  std::vector<Channel> channels;
  std::vector<NarrowNotch> opening;  // the notches of the channel being opened
  std::vector<std::complex<float>> moving;
  std::size_t fed = 0;
  std::size_t sinceSearch = 0;
  std::size_t readSoFar = 0;  // channels with a signal read, as of the last batch done

  State(double sampleRate, const MorseTable& morse, unsigned threads)
      : rate(sampleRate),
        table(morse),
        finder(sampleRate),
        bank(sampleRate),
        delay(
            std::min(kLookBackMaxSamples, static_cast<std::size_t>(sampleRate * kLookBackSeconds))),
        pool(std::max(1U, threads)),
        moving(8192) {}
  // The batch of listening begun works on the channels.
  ~State() { pool.wait(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The channels' listeners, notches and count are the batch's until it is done.
  void waitForListeners() {
    pool.wait();
    readSoFar = static_cast<std::size_t>(std::count_if(
        channels.begin(), channels.end(), [](const Channel& c) { return c.signalRead; }));
  }

  // What of the beacon at `otherHz` the channel of the carrier at `ownHz`
  // takes out: its carrier and tones within the channel, none where its own
  // would be.
  static std::vector<double> neighbourTones(double ownHz, double otherHz) {
    std::vector<double> tones{otherHz};
    for (double offset : kToneOffsetsHz) tones.push_back(otherHz + offset);
    std::erase_if(tones, [&](double hz) {
      if (std::abs(hz - ownHz) > kChannelReachHz + 50) return true;
      if (std::abs(hz - ownHz) < kOwnToneHz) return true;
      return nearOwnTone(ownHz, hz);
    });
    return tones;
  }
  static bool nearOwnTone(double ownHz, double hz) {
    return std::any_of(std::begin(kToneOffsetsHz), std::end(kToneOffsetsHz),
                       [&](double offset) { return std::abs(hz - ownHz - offset) < kOwnToneHz; });
  }
  // The neighbour's carrier narrowly out of the channel where the
  // filterbank's notch would take the channel's own tone with it.
  void narrowNotch(std::size_t channel, double ownHz, double otherHz) {
    if (!nearOwnTone(ownHz, otherHz)) return;
    notches(channel).emplace_back(bank.pitchOf(channel, otherHz), bank.audioRate());
  }
  // The neighbour's carrier and tones, and their keying beside the notches,
  // left to the neighbour's own listener; never near a tone of the channel's own.
  void ignoreNeighbour(listen::Listener& listener, std::size_t channel, double ownHz,
                       double otherHz) {
    std::vector<double> own{ownHz};
    for (double offset : kToneOffsetsHz) own.push_back(ownHz + offset);
    std::ranges::sort(own);
    for (double hz : neighbourTones(ownHz, otherHz)) {
      double from = hz - kNeighbourReachHz;
      const double to = hz + kNeighbourReachHz;
      // [from, to) less every own tone's surroundings, in pieces.
      for (double mine : own) {
        if (mine + kOwnToneHz <= from || mine - kOwnToneHz >= to) continue;
        if (mine - kOwnToneHz > from)
          listener.ignoreTones(bank.pitchOf(channel, from),
                               bank.pitchOf(channel, mine - kOwnToneHz));
        from = std::max(from, mine + kOwnToneHz);
      }
      if (from < to) listener.ignoreTones(bank.pitchOf(channel, from), bank.pitchOf(channel, to));
    }
  }
  std::vector<NarrowNotch>& notches(std::size_t channel) {
    return channel < channels.size() ? channels[channel].notches : opening;
  }

  bool known(double offsetHz) const {
    return std::any_of(channels.begin(), channels.end(), [&](const Channel& c) {
      return std::abs(c.offsetHz - offsetHz) < kSameCarrierHz;
    });
  }

  void openChannels() {
    const std::vector<Carrier> recent = finder.recent();
    const bool anyNew = std::any_of(recent.begin(), recent.end(), [&](const Carrier& carrier) {
      return bank.fits(carrier.offsetHz) && !known(carrier.offsetHz);
    });
    if (!anyNew || channels.size() >= kMostChannels) return;
    waitForListeners();
    for (const Carrier& carrier : recent) {
      if (channels.size() >= kMostChannels) return;
      if (!bank.fits(carrier.offsetHz) || known(carrier.offsetHz)) continue;
      const std::size_t opened = bank.open(carrier.offsetHz);
      auto listener = std::make_unique<listen::Listener>(
          bank.audioRate(), table,
          listen::ListenerSettings{
              .harmonics = false, .oneAfterAnother = false, .slowBandForUnsureFast = false});
      opening.clear();
      for (std::size_t i = 0; i < channels.size(); ++i) {
        bank.notch(opened, neighbourTones(carrier.offsetHz, channels[i].offsetHz));
        bank.notch(i, neighbourTones(channels[i].offsetHz, carrier.offsetHz));
        narrowNotch(opened, carrier.offsetHz, channels[i].offsetHz);
        narrowNotch(i, channels[i].offsetHz, carrier.offsetHz);
        ignoreNeighbour(*listener, opened, carrier.offsetHz, channels[i].offsetHz);
        ignoreNeighbour(*channels[i].listener, i, channels[i].offsetHz, carrier.offsetHz);
      }
      channels.push_back(
          {carrier.offsetHz, std::move(listener), std::move(opening), {}, false, {}});
    }
  }

  // Each channel's audio so far to its listener, the channels shared out over
  // the threads; the caller goes on channelising the next block meanwhile.
  void listen() {
    waitForListeners();
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const std::span<const float> audio = bank.audio(i);
      channels[i].block.assign(audio.begin(), audio.end());
    }
    bank.clearAudio();
    pool.start(channels.size(), [this](std::size_t i) {
      Channel& channel = channels[i];
      for (NarrowNotch& notch : channel.notches) notch.apply(channel.block);
      channel.listener->feed(channel.block);
      // The listener's own count: asking it what it has read would read its
      // tracks once more.
      channel.signalRead = channel.listener->signalsSoFar() > 0;
    });
  }

  // Each block of audio to the listeners as soon as it is whole, however much
  // is channelised at once (at the end, the whole look-back): the channels'
  // audio and the listeners' own buffers stay a block long.
  void channelise(std::size_t count) {
    while (count > 0) {
      const std::size_t got = delay.pop(std::span(moving).first(std::min(count, moving.size())));
      bank.feed(std::span<const std::complex<float>>(moving.data(), got));
      count -= got;
      if (!channels.empty() &&
          static_cast<double>(bank.audio(0).size()) >= bank.audioRate() * kListenBlockSeconds)
        listen();
    }
  }
};

BandListener::BandListener(double sampleRate, const MorseTable& table, unsigned threads)
    : state_(std::make_unique<State>(sampleRate, table, threads)) {}
BandListener::~BandListener() = default;

void BandListener::feed(std::span<const std::complex<float>> iq) {
  State& s = *state_;
  const auto searchEvery = static_cast<std::size_t>(s.rate * kSearchEverySeconds);
  while (!iq.empty()) {
    // Up to the next search, and no more than the delay has room for.
    const std::size_t room = s.delay.capacity() - s.delay.size();
    std::size_t take =
        std::min({iq.size(), searchEvery - s.sinceSearch, std::max<std::size_t>(room, 1)});
    if (room == 0) {
      s.channelise(std::min(s.delay.size(), searchEvery));
      continue;
    }
    const std::span<const std::complex<float>> part = iq.first(take);
    s.finder.feed(part);
    for (const std::complex<float>& sample : part) s.delay.push(sample);
    iq = iq.subspan(take);
    s.fed += take;
    s.sinceSearch += take;
    if (s.sinceSearch >= searchEvery) {
      s.sinceSearch = 0;
      if (s.finder.recentSeconds() >= kSearchFromSeconds) s.openChannels();
    }
  }
}

double BandListener::secondsFed() const { return static_cast<double>(state_->fed) / state_->rate; }

std::size_t BandListener::channels() const { return state_->channels.size(); }

std::size_t BandListener::beaconsSoFar() const { return state_->readSoFar; }

std::vector<BandSignal> BandListener::finish() {
  State& s = *state_;
  s.openChannels();
  s.channelise(s.delay.size());
  // The last block, whole: the half block still filling is flushed with silence.
  std::vector<std::complex<float>> silence(static_cast<std::size_t>(s.rate * 0.05) + 1);
  s.bank.feed(silence);
  s.listen();
  s.waitForListeners();
  s.pool.run(s.channels.size(),
             [&s](std::size_t i) { s.channels[i].report = s.channels[i].listener->finish(); });
  // What each channel hears as its own carrier keyed.
  const auto overlap = [](const listen::HeardSignal& a, const listen::HeardSignal& b) {
    return a.firstSeconds <= b.lastSeconds && b.firstSeconds <= a.lastSeconds;
  };
  std::vector<std::vector<const listen::HeardSignal*>> keyed(s.channels.size());
  for (std::size_t j = 0; j < s.channels.size(); ++j)
    for (const listen::HeardSignal& signal : s.channels[j].report.signals)
      if (!signal.idents.empty() &&
          std::abs(signal.pitchHz - s.bank.pitchOf(j, s.channels[j].offsetHz)) <= kKeyedCarrierHz)
        keyed[j].push_back(&signal);
  std::vector<std::vector<ChannelReading>> readings(s.channels.size());
  for (std::size_t i = 0; i < s.channels.size(); ++i) {
    std::vector<double> others;
    std::vector<listen::HeardSignal> own;
    for (std::size_t j = 0; j < s.channels.size(); ++j)
      if (j != i) others.push_back(s.bank.pitchOf(i, s.channels[j].offsetHz));
    // A tone that a neighbour's own channel reads as its keyed carrier, ident
    // and time alike, is the neighbour's, wherever its pitch falls here; so
    // is one just beside that carrier and far weaker: its keying's skirt,
    // which reaches past the notch.
    for (const listen::HeardSignal& signal : s.channels[i].report.signals) {
      bool theirs = false;
      for (std::size_t j = 0; j < s.channels.size() && !theirs; ++j) {
        if (j == i) continue;
        const bool beside =
            std::abs(signal.pitchHz - s.bank.pitchOf(i, s.channels[j].offsetHz)) <= kSkirtHz;
        for (const listen::HeardSignal* k : keyed[j]) {
          const bool sameIdent =
              !signal.idents.empty() && k->idents.front() == signal.idents.front();
          const bool skirt = beside && k->snrDb - signal.snrDb >= kSkirtBelowDb;
          if ((sameIdent || skirt) && overlap(*k, signal)) theirs = true;
        }
      }
      if (!theirs) own.push_back(signal);
    }
    readings[i] = readChannel(own, s.bank.pitchOf(i, s.channels[i].offsetHz), others);
  }
  std::vector<BandSignal> signals;
  const double end = static_cast<double>(s.fed) / s.rate;
  for (std::size_t i = 0; i < s.channels.size(); ++i) {
    const State::Channel& channel = s.channels[i];
    const double start = s.bank.startSeconds(i);
    const std::optional<Carrier> measured = s.finder.measured(channel.offsetHz, kMeasureWithinHz);
    const Carrier carrier = measured.value_or(Carrier{channel.offsetHz, 0});
    for (ChannelReading& reading : readings[i]) {
      listen::HeardSignal& heard = reading.heard;
      heard.firstSeconds = std::clamp(heard.firstSeconds + start, 0.0, end);
      heard.lastSeconds = std::clamp(heard.lastSeconds + start, 0.0, end);
      heard.keyingStartSeconds += start;
      signals.push_back({carrier.offsetHz, carrier.cnrDb, std::move(reading)});
    }
  }
  std::sort(signals.begin(), signals.end(),
            [](const BandSignal& a, const BandSignal& b) { return a.offsetHz < b.offsetHz; });
  return signals;
}

}  // namespace varnolt::band
