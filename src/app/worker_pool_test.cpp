/*
 * Checks that a pool runs every queued task before its destruction ends, even past tasks that
 * throw. Also checks that waiting for background work follows a chain of tasks handed between the
 * two shared pools.
 */
#include "src/app/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace valmora::app {
namespace {

TEST(WorkerPool, RunsEveryTaskAndFinishesTheQueueWhenDestroyed) {
  std::atomic<int> done{0};
  {
    WorkerPool pool(3);
    for (int i = 0; i < 100; ++i) {
      pool.submit([&done, i] {
        if (i % 10 == 0) throw std::runtime_error("a task answers its own failures");
        ++done;
      });
    }
  }
  // Tasks 0, 10, …, 90 throw, so 10 of the 100 fail and 90 count.
  EXPECT_EQ(done.load(), 90);
}

TEST(WorkerPool, WaitingForBackgroundWorkFollowsTasksHandedFromOnePoolToTheOther) {
  std::atomic<int> stage{0};
  worker_pool().submit([&stage] {
    ++stage;
    blocking_pool().submit([&stage] {
      ++stage;
      worker_pool().submit([&stage] { ++stage; });
    });
  });
  wait_for_background_work();
  EXPECT_EQ(stage.load(), 3);
  EXPECT_TRUE(worker_pool().wait_idle());
  EXPECT_TRUE(blocking_pool().wait_idle());
}

}  // namespace
}  // namespace valmora::app
