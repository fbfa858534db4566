#include "platform/sound/repetition_guess.h"

#include <algorithm>

namespace varnolt {
namespace {

// Two rounds of the longest pattern looked for: a pass of a long ident with
// its gaps is well under a hundred requests.
constexpr size_t kMostPeriod = 256;
// A pattern is taken only from this many requests at least: two alike in a
// row (the same beep twice) are no repetition yet.
constexpr size_t kLeastEvidence = 4;

}  // namespace

bool RepetitionGuess::repeats(size_t period) const {
  const size_t n = history_.size();
  const size_t span = std::max(2 * period, kLeastEvidence);
  if (period == 0 || span > n) return false;
  for (size_t i = n - span + period; i < n; ++i) {
    if (history_[i] != history_[i - period]) return false;
  }
  return true;
}

void RepetitionGuess::add(const std::vector<Sound>& request) {
  history_.push_back(request);
  if (history_.size() > 2 * kMostPeriod) history_.pop_front();
  const size_t n = history_.size();
  // The pattern found goes on as long as each request is the one a period
  // before it: one comparison a request. Otherwise the shortest that holds
  // over the last two rounds.
  if (period_ != 0 && history_[n - 1] == history_[n - 1 - period_]) return;
  period_ = 0;
  for (size_t period = 1; 2 * period <= n; ++period) {
    if (repeats(period)) {
      period_ = period;
      return;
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
