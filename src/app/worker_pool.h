#pragma once
// A small pool of worker threads for background tasks (the online refreshes): tasks run in the
// order given, each on one of the pool's threads. Destroying the pool finishes the queued tasks
// and joins the threads.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace valmora::app {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task`. An exception escaping a task is swallowed: a task answers its own failures.
  void submit(std::function<void()> task);

  // Waits until no task is queued or running; answers whether the pool was idle already.
  bool wait_idle();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The pool that runs background tasks, and the one for their blocking work (network calls);
// both are created on first use and live until the process ends.
WorkerPool& worker_pool();
WorkerPool& blocking_pool();

// Waits until the pools are idle at once (a task of one pool may hand work to the other) and every
// call reading a file the user named has ended, but those the exit step let go (file_calls.h). The
// exit step calls it, after telling the tasks to end, before the state they use is destroyed.
void wait_for_background_work();

}  // namespace valmora::app
