// The k-th smallest of a few values, found fast where a guess lies near it:
// the tracker takes the band's median every frame, and frames overlap nine
// tenths, so last frame's median is a guess a few values off. One pass
// counts the values under the guess, another picks out the few between it
// and the k-th; far from the guess, a selection as std::nth_element. Exact
// either way: the same value std::nth_element gives.
#pragma once

#include <cstddef>
#include <vector>

namespace varnolt::listen {

// `k` below values.size(); the values may be reordered.
float selectNear(std::vector<float>& values, std::size_t k, float guess);

}  // namespace varnolt::listen
