#include "platform/dead_stack.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace varnolt {
namespace {

constexpr std::size_t kDepth = 48 * 1024;

std::uintptr_t pageOf(std::uintptr_t address) {
  return address & ~(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
}

// Touches kDepth bytes of stack below its caller and says where their lowest
// whole page is; noinline and the volatile writes keep the frame and its pages.
[[gnu::noinline]] std::uintptr_t touchDeepStack() {
  volatile char buffer[kDepth];
  for (std::size_t i = 0; i < kDepth; i += 512) buffer[i] = 1;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return pageOf(reinterpret_cast<std::uintptr_t>(&buffer[0]) + page - 1);
}

bool resident(std::uintptr_t address) {
  unsigned char state = 0;
  if (mincore(reinterpret_cast<void*>(pageOf(address)), 1, &state) != 0) return false;
  return (state & 1) != 0;
}

// Touches the stack deep, releases it with `release` and checks what is
// left: the deep pages gone, the caller's own kept.
template <typename Release>
void checkRelease(Release release) {
  const std::uintptr_t deep = touchDeepStack();
  ASSERT_TRUE(resident(deep));
  volatile char live[256];
  std::memset(const_cast<char*>(live), 7, sizeof live);

  release();

  EXPECT_FALSE(resident(deep));
  EXPECT_TRUE(resident(reinterpret_cast<std::uintptr_t>(&live[0])));
  for (const char c : live) EXPECT_EQ(c, 7);
  // The released pages come back, zeroed, for the next deep call.
  EXPECT_TRUE(resident(touchDeepStack()));
}

// The test binary's main thread runs the tests (gtest_main).
TEST(DeadStackTest, OnTheMainThreadPagesADeepCallTouchedAreGivenBackAndTheCallersAreKept) {
  checkRelease([] { releaseDeadStack(128 * 1024); });
}

TEST(DeadStackTest, OnAThreadPagesADeepCallTouchedAreGivenBackAndTheCallersAreKept) {
  std::thread([] { checkRelease([] { releaseDeadThreadStack(); }); }).join();
}

}  // namespace
}  // namespace varnolt
