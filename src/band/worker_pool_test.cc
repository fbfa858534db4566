#include "band/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace varnolt::band {
namespace {

// Each task counts itself in its own slot: a task run twice, or not at all, shows.
struct Counted {
  explicit Counted(std::size_t tasks) : runs(tasks) {}
  std::vector<std::atomic<int>> runs;
  std::function<void(std::size_t)> task() {
    return [this](std::size_t i) { runs[i].fetch_add(1); };
  }
  bool eachOnce() const {
    for (const std::atomic<int>& r : runs)
      if (r.load() != 1) return false;
    return true;
  }
};

TEST(WorkerPool, RunsEveryTaskOnceOnAnyNumberOfThreads) {
  for (unsigned threads : {1U, 2U, 4U}) {
    WorkerPool pool(threads);
    for (std::size_t tasks : {0U, 1U, 3U, 100U}) {
      Counted counted(tasks);
      pool.run(tasks, counted.task());
      EXPECT_TRUE(counted.eachOnce()) << threads << " threads, " << tasks << " tasks";
    }
  }
}

TEST(WorkerPool, ABatchBegunIsDoneByWaitByTheNextBatchOrByTheEnd) {
  Counted first(50), second(50), last(50);
  {
    WorkerPool pool(2);
    pool.start(50, first.task());
    pool.start(50, second.task());  // waits for the first
    EXPECT_TRUE(first.eachOnce());
    pool.wait();
    EXPECT_TRUE(second.eachOnce());
    pool.wait();  // nothing begun: returns at once
    pool.start(50, last.task());
  }
  EXPECT_TRUE(last.eachOnce());
}

}  // namespace
}  // namespace varnolt::band
