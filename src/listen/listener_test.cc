#include "listen/listener.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnolt::listen {
namespace {

TEST(Listener, SilenceIsNoTone) {
  Listener listener(8000, readMorseTable());
  std::vector<float> silence(8000 * 5, 0.0f);
  listener.feed(silence);
  ListenReport report = listener.finish();
  EXPECT_DOUBLE_EQ(report.seconds, 5.0);
  EXPECT_TRUE(report.signals.empty());
  EXPECT_EQ(report.nothing, NothingHeard::kNoTone);
}

}  // namespace
}  // namespace varnolt::listen
