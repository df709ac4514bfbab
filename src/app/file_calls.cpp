/*
 * Runs each file-reading call on a worker thread and settles its single reply through an atomic
 * stage shared by the call and the exit step. start queues the work and wakes an idle thread or
 * starts one, and serve threads drain the queue. go_on and let_go race on the kReading stage, so
 * only one side wins, and answer delivers only while the exit step has not taken the call.
 */
#include "src/app/file_calls.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "src/commands/api_error.h"

namespace valmora::app {

namespace {

// Threads kept waiting for the next call; more are started when more calls read at once.
constexpr std::size_t kIdleThreadsKept = 4;

}  // namespace

ChannelReply file_let_go_reply() {
  return {false, commands::api_error_to_text(
                     commands::ApiError{std::string(commands::code::kIoError), std::string(kFileLetGo)})};
}

// Succeeds only from kReading; once let_go won, the exchange fails and the call must stop.
// Notifies either way so let_go's grace wait looks again.
bool FileCall::go_on() {
  int reading = kReading;
  const bool going_on = stage_.compare_exchange_strong(reading, kWorking);
  owner_.call_moved_on();
  return going_on;
}

// The loop only retries weak-exchange failures; once the stage is kAnswered or kLetGo the reply is
// dropped, so reply_ runs at most once.
void FileCall::answer(ChannelReply reply) {
  int stage = stage_.load();
  while (stage == kReading || stage == kWorking) {
    if (stage_.compare_exchange_weak(stage, kAnswered)) {
      reply_(std::move(reply));
      return;
    }
  }
}

bool FileCall::let_go() {
  int reading = kReading;
  if (!stage_.compare_exchange_strong(reading, kLetGo)) return false;
  reply_(file_let_go_reply());
  return true;
}

void FileCalls::start(ReplyFn reply, std::function<void(FileCall&)> work) {
  std::unique_lock hold(mutex_);
  // Read under the same mutex let_go sets it under, so a call is either refused here or already in
  // running_ when let_go copies the list.
  if (letting_go_) {
    hold.unlock();
    reply(file_let_go_reply());
    return;
  }
  auto call = std::make_shared<FileCall>(*this, std::move(reply));
  running_.push_back(call);
  waiting_work_.push_back([this, call, work = std::move(work)] {
    try {
      work(*call);
    } catch (...) {
      // A call answers its own failures.
    }
    ended(call);
  });
  // A new thread starts when queued work outnumbers idle threads; e.g. one idle thread and two
  // queued items start another, so no item waits behind a stalled read.
  if (waiting_work_.size() > idle_threads_) {
    ++threads_;
    std::thread([this] { serve(); }).detach();
  } else {
    work_ready_.notify_one();
  }
}

FileCalls::~FileCalls() {
  std::unique_lock hold(mutex_);
  stopping_ = true;
  work_ready_.notify_all();
  changed_.wait(hold, [this] { return threads_ == 0; });
}

void FileCalls::serve() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock hold(mutex_);
      if (waiting_work_.empty()) {
        // Waits only while fewer than four threads idle and not stopping; otherwise a thread with
        // nothing queued exits.
        if (idle_threads_ < kIdleThreadsKept && !stopping_) {
          ++idle_threads_;
          work_ready_.wait(hold, [this] { return stopping_ || !waiting_work_.empty(); });
          --idle_threads_;
        }
        if (waiting_work_.empty()) {
          // The last touch of this object by the thread: it may be destroyed once told.
          --threads_;
          changed_.notify_all();
          return;
        }
      }
      work = std::move(waiting_work_.front());
      waiting_work_.pop_front();
    }
    work();
  }
}

void FileCalls::call_moved_on() {
  std::lock_guard hold(mutex_);
  changed_.notify_all();
}

void FileCalls::ended(const std::shared_ptr<FileCall>& call) {
  std::lock_guard hold(mutex_);
  std::erase(running_, call);
  changed_.notify_all();
}

bool FileCalls::let_go(std::chrono::milliseconds grace) {
  std::vector<std::shared_ptr<FileCall>> calls;
  {
    std::unique_lock hold(mutex_);
    letting_go_ = true;
    // Woken by call_moved_on and ended; returns before the grace ends once no call is still in
    // kReading.
    changed_.wait_for(hold, grace, [this] {
      return std::none_of(running_.begin(), running_.end(),
                          [](const auto& call) { return call->stage_.load() == FileCall::kReading; });
    });
    calls = running_;
  }
  // Answered outside the lock: a reply may take a while to hand over.
  for (const auto& call : calls) call->let_go();
  return calls_let_go_still_held();
}

void FileCalls::wait_for_calls_going_on() {
  std::unique_lock hold(mutex_);
  changed_.wait(hold, [this] {
    return std::all_of(running_.begin(), running_.end(),
                       [](const auto& call) { return call->stage_.load() == FileCall::kLetGo; });
  });
}

bool FileCalls::calls_let_go_still_held() {
  std::lock_guard hold(mutex_);
  return std::any_of(running_.begin(), running_.end(),
                     [](const auto& call) { return call->stage_.load() == FileCall::kLetGo; });
}

FileCalls& file_calls() {
  // Allocated and never deleted, so the destructor's wait for every thread never runs at process
  // exit.
  static auto* calls = new FileCalls;
  return *calls;
}

}  // namespace valmora::app
