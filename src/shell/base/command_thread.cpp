/*
 * One worker takes calls in order from calls_ under mutex_, runs the handler outside the lock and
 * turns any exception into a refusal; stop() sets stopping_, drops the queue and joins.
 */
#include "src/shell/base/command_thread.h"

#include <exception>
#include <utility>

#include "src/shell/base/channel_reply.h"

namespace valmora::shell {

// thread_ is declared last, so the handler, mutex, queue and flag exist before work() starts.
CommandThread::CommandThread(RequestHandler handler)
    : handler_(std::move(handler)), thread_([this] { work(); }) {}

CommandThread::~CommandThread() { stop(); }

RequestHandler CommandThread::handler() {
  return [this](std::string_view name, std::string_view args, app::ReplyFn reply) {
    submit(name, args, std::move(reply));
  };
}

void CommandThread::submit(std::string_view name, std::string_view args, app::ReplyFn reply) {
  {
    std::lock_guard hold(mutex_);
    if (!stopping_) {
      calls_.push_back({std::string(name), std::string(args), std::move(reply)});
      ready_.notify_one();
      return;
    }
  }
  // Outside the lock, so a reply that calls back into submit cannot deadlock.
  reply(shell_refusal("o Valmora está fechando"));
}

void CommandThread::stop() {
  std::deque<Call> dropped;
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
    dropped.swap(calls_);
  }
  ready_.notify_all();
  // A stop from inside a handler runs on the worker itself, where joining would fail; the worker
  // then ends once that handler returns.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  // The replies of the dropped calls go here, outside the lock.
}

void CommandThread::work() {
  for (;;) {
    Call call;
    {
      std::unique_lock hold(mutex_);
      ready_.wait(hold, [this] { return stopping_ || !calls_.empty(); });
      if (stopping_) return;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    // A copy, because the handler takes the reply and the catch still needs one.
    const app::ReplyFn reply = call.reply;
    try {
      handler_(call.name, call.args, std::move(call.reply));
    } catch (const std::exception& e) {
      reply(shell_refusal(e.what()));
    } catch (...) {
      reply(shell_refusal("o comando " + call.name + " falhou"));
    }
  }
}

}  // namespace valmora::shell
