#include "listen/recent_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varnolt::listen {
namespace {

std::vector<float> ramp(long long from, long long to) {
  std::vector<float> out;
  for (long long i = from; i < to; ++i)
    out.push_back(0.9f * std::sin(0.37f * static_cast<float>(i)));
  return out;
}

void expectNear(const std::vector<float>& got, const std::vector<float>& want, float within) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], within) << i;
}

// Samples come back as they went in, to within the 16-bit step of their
// block, in the blocks sealed and the one still filling, until the ring
// has moved past them.
TEST(RecentSamples, GivesBackWhatItHoldsAndNothingOlder) {
  // Four blocks of 256: after 1500 samples, five are sealed and the first is gone.
  RecentSamples recent(1000);
  const std::vector<float> all = ramp(0, 1500);
  recent.append(std::span(all).first(700));
  recent.append(std::span(all).subspan(700));
  const float step = 0.9f / 32767;
  struct Case {
    long long from, to, heldFrom, heldTo;
  } cases[] = {
      {1400, 1500, 1400, 1500},  // all in the block still filling
      {1000, 1300, 1000, 1300},  // across sealed blocks and the filling one
      {0, 100, 0, 0},            // gone
      {200, 600, 256, 600},      // partly gone: from the oldest block held
      {1450, 2000, 1450, 1500},  // beyond the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(recent.firstHeld(c.from), std::max(c.from, 256LL));
    const std::vector<float> got = recent.between(c.from, c.to);
    const long long from = std::max(c.heldFrom, 256LL);
    expectNear(got,
               c.heldTo > from ? std::vector<float>(all.begin() + from, all.begin() + c.heldTo)
                               : std::vector<float>{},
               step);
  }
}

// A quiet block beside a loud one keeps its own precision, and scaling a
// stretch (a static crash damped) reaches the sealed and the filling samples.
TEST(RecentSamples, KeepsQuietBlocksFineAndScalesAcrossBlocks) {
  RecentSamples recent(1024);
  std::vector<float> samples(600, 0.0f);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = (i < 256 ? 0.9f : 1e-4f) * std::sin(0.2f * static_cast<float>(i));
  recent.append(samples);
  const std::vector<float> quiet = recent.between(256, 512);
  for (std::size_t i = 0; i < quiet.size(); ++i) ASSERT_NEAR(quiet[i], samples[256 + i], 1e-8f);
  recent.scale(500, 550, 0.5f);
  const std::vector<float> scaled = recent.between(500, 550);
  for (std::size_t i = 0; i < scaled.size(); ++i)
    ASSERT_NEAR(scaled[i], 0.5f * samples[500 + i], 1e-8f);
}

}  // namespace
}  // namespace varnolt::listen
