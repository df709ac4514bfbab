#include "src/app/file_calls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace valmora::app {
namespace {

using namespace std::chrono_literals;

// A gate the calls of a test wait at, as at a drive that does not answer, until it opens.
class Gate {
 public:
  void arrive() {
    std::unique_lock hold(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(hold, [this] { return open_; });
  }
  bool wait_arrived(int count) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, 30s, [&] { return arrived_ >= count; });
  }
  void open() {
    std::lock_guard hold(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

// The replies of a test's calls, as they come.
class Replies {
 public:
  ReplyFn reply_fn() {
    return [this](ChannelReply reply) {
      std::lock_guard hold(mutex_);
      replies_.push_back(std::move(reply));
      changed_.notify_all();
    };
  }
  bool wait_count(std::size_t count) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, 30s, [&] { return replies_.size() >= count; });
  }
  std::vector<ChannelReply> taken() {
    std::lock_guard hold(mutex_);
    return replies_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ChannelReply> replies_;
};

TEST(FileCalls, EveryCallStartsAtOnceHoweverManyOthersAreHeld) {
  FileCalls calls;
  Gate drive;
  Replies replies;
  constexpr int kHeld = 12;
  for (int i = 0; i < kHeld; ++i) {
    calls.start(replies.reply_fn(), [&drive, i](FileCall& call) {
      drive.arrive();
      if (call.go_on()) call.answer({true, std::to_string(i)});
    });
  }
  EXPECT_TRUE(drive.wait_arrived(kHeld));
  calls.start(replies.reply_fn(), [](FileCall& call) {
    if (call.go_on()) call.answer({true, "local"});
  });
  ASSERT_TRUE(replies.wait_count(1));
  EXPECT_EQ(replies.taken()[0].json, "local");
  drive.open();
  EXPECT_TRUE(replies.wait_count(kHeld + 1));
  calls.wait_for_calls_going_on();
}

TEST(FileCalls, TheExitLetsGoOfTheCallsStillReadingAndWaitsForTheOthers) {
  FileCalls calls;
  Gate drive;
  Gate lock;
  Replies replies;
  Replies seen;  // what the held call did once its drive answered
  // One call held by its drive, one that went on and is held under the database lock.
  calls.start(replies.reply_fn(), [&, note = seen.reply_fn()](FileCall& call) {
    drive.arrive();
    const bool went_on = call.go_on();
    call.answer({true, "held"});
    note({went_on, ""});
  });
  calls.start(replies.reply_fn(), [&](FileCall& call) {
    ASSERT_TRUE(call.go_on());
    lock.arrive();
    call.answer({true, "working"});
  });
  ASSERT_TRUE(drive.wait_arrived(1));
  ASSERT_TRUE(lock.wait_arrived(1));

  EXPECT_TRUE(calls.let_go(50ms));
  ASSERT_TRUE(replies.wait_count(1));
  EXPECT_FALSE(replies.taken()[0].ok);
  EXPECT_EQ(replies.taken()[0].json,
            R"({"code":"IO_ERROR","message":"erro de arquivo: o arquivo não respondeu antes de o Valmora fechar"})");
  // No call starts any more: it is answered at once.
  bool ran = false;
  calls.start(replies.reply_fn(), [&ran](FileCall&) { ran = true; });
  ASSERT_TRUE(replies.wait_count(2));
  EXPECT_EQ(replies.taken()[1].json, replies.taken()[0].json);

  lock.open();
  calls.wait_for_calls_going_on();
  ASSERT_TRUE(replies.wait_count(3));
  EXPECT_EQ(replies.taken()[2].json, "working");
  EXPECT_TRUE(calls.calls_let_go_still_held());

  // The drive answers at last: the call let go stops, and its answer is dropped.
  drive.open();
  ASSERT_TRUE(seen.wait_count(1));
  EXPECT_FALSE(seen.taken()[0].ok);
  EXPECT_EQ(replies.taken().size(), 3u);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace valmora::app
