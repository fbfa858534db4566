// Guesses what a play that repeats asks for next, so the sound can be written
// well ahead of the requests: once the last requests are a round of one
// pattern and the start of the next, the ones after are taken to go on with it.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "platform/sound/music.h"

namespace varnolt {

class RepetitionGuess {
 public:
  // A request that sounded, in the order they came.
  void add(const std::vector<Sound>& request);
  void forget();
  // The request `ahead` places after the last one added (0: the next one);
  // null while the last requests repeat no pattern.
  const std::vector<Sound>* next(size_t ahead) const;

 private:
  // How many of the last requests follow `period` (at least the period itself).
  size_t heldFor(size_t period) const;

  std::deque<std::vector<Sound>> history_;  // the latest last
  size_t period_ = 0;                       // 0: none found
};

}  // namespace varnolt
