#pragma once
// The thread that runs the interface's calls for the window. The window's own thread draws the
// page and takes its input, so it must never wait for a command (a command may wait a long while
// for the database: an import's booking holds it, a hung drive stalls it). Each call is queued
// here and run on this thread, one at a time and in the order the page sent them, as they ran
// before on the window's thread. The answer goes back through the call's reply, which the window
// hands to the page on its own thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "src/app/request_channel.h"

namespace valmora::shell {

// Answers one call of the interface; calls `reply` exactly once, on this thread or later from any
// thread.
using RequestHandler = std::function<void(std::string_view name, std::string_view args_json, app::ReplyFn reply)>;

class CommandThread {
 public:
  explicit CommandThread(RequestHandler handler);
  ~CommandThread();  // stop()
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // The handler to give the window: queues the call and returns at once. After stop() a call is
  // refused at once ("o Valmora está fechando").
  [[nodiscard]] RequestHandler handler();

  // Stops taking calls: the call that is running goes on to its end, the calls still queued are
  // dropped with their replies unanswered (the window answers a dropped reply with a refusal).
  // Returns once the thread has ended. Idempotent.
  void stop();

 private:
  struct Call {
    std::string name;
    std::string args;
    app::ReplyFn reply;
  };
  void submit(std::string_view name, std::string_view args, app::ReplyFn reply);
  void work();

  RequestHandler handler_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Call> calls_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace valmora::shell
