#include "listen/listener.h"

#include <cmath>

namespace varnolt::listen {

struct Listener::State {
  double sampleRate;
  MorseTable table;
  long long samples = 0;
  double sumSquares = 0;
};

Listener::Listener(double sampleRate, const MorseTable& table)
    : state_(std::make_unique<State>(State{sampleRate, table})) {}

Listener::~Listener() = default;

void Listener::feed(std::span<const float> mono) {
  for (float x : mono) state_->sumSquares += static_cast<double>(x) * x;
  state_->samples += static_cast<long long>(mono.size());
}

std::vector<HeardSignal> Listener::takeNew() { return {}; }

LiveStatus Listener::status() const {
  LiveStatus status;
  if (state_->samples > 0 && state_->sumSquares > 0)
    status.levelDb = 10 * std::log10(state_->sumSquares / static_cast<double>(state_->samples));
  return status;
}

ListenReport Listener::finish() {
  ListenReport report;
  report.seconds = static_cast<double>(state_->samples) / state_->sampleRate;
  return report;
}

}  // namespace varnolt::listen
