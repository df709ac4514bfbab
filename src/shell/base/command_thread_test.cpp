#include "src/shell/base/command_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace valmora::shell {
namespace {

using namespace std::chrono_literals;

// What the replies received, in the order received, with a wait for a count of them.
class Replies {
 public:
  app::ReplyFn reply(std::string tag) {
    return [this, tag](app::ChannelReply r) {
      std::lock_guard hold(mutex_);
      seen_.push_back(tag + (r.ok ? " ok " : " erro ") + r.json);
      changed_.notify_all();
    };
  }
  bool wait_for(std::size_t count) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, 10s, [&] { return seen_.size() >= count; });
  }
  std::vector<std::string> seen() {
    std::lock_guard hold(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> seen_;
};

// A gate the first call waits behind, opened by the test (no sleeping).
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  bool entered = false;
  std::condition_variable entered_cv;
};

TEST(CommandThread, RunsTheCallsInOrderOffTheCallersThreadWhileTheCallerGoesOn) {
  Gate gate;
  Replies replies;
  std::vector<std::thread::id> threads;
  CommandThread commands([&](std::string_view name, std::string_view args, app::ReplyFn reply) {
    threads.push_back(std::this_thread::get_id());
    if (name == "espera") {
      std::unique_lock hold(gate.mutex);
      gate.entered = true;
      gate.entered_cv.notify_all();
      gate.opened.wait(hold, [&] { return gate.open; });
    }
    reply({true, std::string(args)});
  });
  const RequestHandler handler = commands.handler();
  handler("espera", "1", replies.reply("a"));
  {
    std::unique_lock hold(gate.mutex);
    ASSERT_TRUE(gate.entered_cv.wait_for(hold, 10s, [&] { return gate.entered; }));
  }
  // The first call waits; the caller is not held and the later calls queue behind it.
  handler("eco", "2", replies.reply("b"));
  handler("eco", "3", replies.reply("c"));
  EXPECT_TRUE(replies.seen().empty());
  {
    std::lock_guard hold(gate.mutex);
    gate.open = true;
  }
  gate.opened.notify_all();
  ASSERT_TRUE(replies.wait_for(3));
  EXPECT_EQ(replies.seen(), (std::vector<std::string>{"a ok 1", "b ok 2", "c ok 3"}));
  commands.stop();
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[0], threads[1]);
  EXPECT_EQ(threads[1], threads[2]);
}

TEST(CommandThread, AFailingHandlerAnswersARefusalAndAStoppedThreadRefusesAtOnce) {
  Gate gate;
  Replies replies;
  CommandThread* self = nullptr;
  CommandThread commands([&](std::string_view name, std::string_view, app::ReplyFn reply) {
    if (name == "falha") throw std::runtime_error("falhou feio");
    if (name == "espera") {
      {
        std::unique_lock hold(gate.mutex);
        gate.entered = true;
        gate.entered_cv.notify_all();
        gate.opened.wait(hold, [&] { return gate.open; });
      }
      self->stop();  // the program ending while this call runs
    }
    reply({true, "null"});
  });
  self = &commands;
  const RequestHandler handler = commands.handler();
  handler("falha", "", replies.reply("a"));
  ASSERT_TRUE(replies.wait_for(1));
  EXPECT_EQ(replies.seen().front(), "a erro \"falhou feio\"");

  // Stopping while a call runs: that call goes on to its end, the queued one is dropped
  // unanswered, and a call after the stop is refused at once.
  handler("espera", "", replies.reply("b"));
  {
    std::unique_lock hold(gate.mutex);
    ASSERT_TRUE(gate.entered_cv.wait_for(hold, 10s, [&] { return gate.entered; }));
  }
  handler("eco", "", replies.reply("nunca"));
  {
    std::lock_guard hold(gate.mutex);
    gate.open = true;
  }
  gate.opened.notify_all();
  ASSERT_TRUE(replies.wait_for(2));
  commands.stop();
  handler("eco", "", replies.reply("c"));
  ASSERT_TRUE(replies.wait_for(3));
  EXPECT_EQ(replies.seen(), (std::vector<std::string>{"a erro \"falhou feio\"", "b ok null",
                                                      "c erro \"o Valmora está fechando\""}));
}

}  // namespace
}  // namespace valmora::shell
