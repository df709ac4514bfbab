#include "src/app/worker_pool.h"

#include <utility>

#include "src/app/file_calls.h"

namespace valmora::app {

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      ready_.wait(hold, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      ++running_;
    }
    try {
      task();
    } catch (...) {
    }
    task = nullptr;  // what the task holds goes before it counts as done
    {
      std::lock_guard<std::mutex> hold(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

bool WorkerPool::wait_idle() {
  std::unique_lock<std::mutex> hold(mutex_);
  const bool was_idle = tasks_.empty() && running_ == 0;
  idle_.wait(hold, [this] { return tasks_.empty() && running_ == 0; });
  return was_idle;
}

WorkerPool& worker_pool() {
  static WorkerPool pool(2);
  return pool;
}

WorkerPool& blocking_pool() {
  static WorkerPool pool(4);
  return pool;
}

void wait_for_background_work() {
  // A worker task may hand work to the blocking pool and end between the two looks: the
  // blocking pool is looked at again after the workers. A statement or a chosen file being read
  // answers through the same state, so it is waited for too, unless the exit step let it go.
  for (;;) {
    const bool blocking_idle = blocking_pool().wait_idle();
    const bool workers_idle = worker_pool().wait_idle();
    const bool still_idle = blocking_pool().wait_idle();
    if (blocking_idle && workers_idle && still_idle) break;
  }
  file_calls().wait_for_calls_going_on();
}

}  // namespace valmora::app
