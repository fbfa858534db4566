#include "platform/sound/repetition_guess.h"

#include <algorithm>

namespace varnolt {
namespace {

// Two rounds of the longest pattern looked for: a pass of a long ident with
// its gaps is well under a hundred requests.
constexpr size_t kMostPeriod = 128;
// A pattern is taken once this many requests have come round again after a
// whole round of it. A wrong guess costs a write of the whole lead, and the
// server's pool holds both till it lets the first go. Over 400 random idents
// of one to three letters, six passes each: with 4 (and two whole rounds
// first) half of them were guessed wrong in their first passes, PARIS eleven
// times; with 10 (and a round), four idents once each, and more requests
// were guessed right.
constexpr size_t kLeastEvidence = 10;

}  // namespace

size_t RepetitionGuess::heldFor(size_t period) const {
  const size_t n = history_.size();
  size_t held = period;
  while (held < n && history_[n - 1 - (held - period)] == history_[n - 1 - held]) ++held;
  return held;
}

void RepetitionGuess::add(const std::vector<Sound>& request) {
  history_.push_back(request);
  if (history_.size() > 2 * kMostPeriod) history_.pop_front();
  const size_t n = history_.size();
  // The pattern found goes on as long as each request is the one a period
  // before it: one comparison a request.
  if (period_ != 0 && history_[n - 1] == history_[n - 1 - period_]) return;
  // Otherwise the one that has held over the most requests, a round and a
  // few of it at least: a pass has shorter patterns inside it (the dots of
  // an S), which hold only over a few.
  period_ = 0;
  size_t best = 0;
  for (size_t period = 1; period <= kMostPeriod && period + kLeastEvidence <= n; ++period) {
    const size_t held = heldFor(period);
    if (held >= period + kLeastEvidence && held > best) {
      best = held;
      period_ = period;
    }
  }
}

void RepetitionGuess::forget() {
  history_.clear();
  period_ = 0;
}

const std::vector<Sound>* RepetitionGuess::next(size_t ahead) const {
  if (period_ == 0) return nullptr;
  return &history_[history_.size() - period_ + ahead % period_];
}

}  // namespace varnolt
