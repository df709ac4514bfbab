#pragma once
// The calls that read a file or folder the user named before they take the database lock (the
// commands with a preparation, command.h PreparedOn: the statement imports and the others that open
// a named file; the restores and the data-folder change). Each starts its reading at once on a
// thread of its own, however many others a stalled drive holds, so that on a drive that never
// answers only the calls reading from it wait.
//
//   file_calls().start(reply, [&state, args](FileCall& call) {
//     const auto read = read_the_file(args);        // may stall on the drive
//     if (!call.go_on()) return;                    // the exit step let it go: stop here
//     call.answer(work_under_the_lock(state, read));
//   });
//
// Nor does such a call hold the exit step: let_go() gives the calls still reading a short while,
// then answers each of them with an error and lets it go. A call let go touches nothing more once
// its drive answers: go_on() is false, its answer is dropped. A thread held by the drive can be
// neither stopped nor waited for, so the process then ends without destroying what that thread
// may still use (exit_step).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "src/app/request_channel.h"

namespace valmora::app {

// What a call let go by the exit step answers (IO_ERROR), and its error value.
inline constexpr std::string_view kFileLetGo = "erro de arquivo: o arquivo não respondeu antes de o Valmora fechar";
[[nodiscard]] ChannelReply file_let_go_reply();

class FileCalls;

// One call that reads a file the user named.
class FileCall {
 public:
  FileCall(FileCalls& owner, ReplyFn reply) : owner_(owner), reply_(std::move(reply)) {}

  // Asked by the call once its file is read, before it takes the database lock: true, the call goes
  // on (the exit step waits for it from now on); false, the exit step answered it and let it go, and
  // the call stops there.
  [[nodiscard]] bool go_on();
  // The call's answer; dropped when the exit step answered the call already.
  void answer(ChannelReply reply);

 private:
  friend class FileCalls;
  enum Stage : int { kReading, kWorking, kAnswered, kLetGo };
  // The exit step's side of go_on(): true when the call was still reading and is now let go.
  bool let_go();

  FileCalls& owner_;
  std::atomic<int> stage_{kReading};
  ReplyFn reply_;
};

class FileCalls {
 public:
  FileCalls() = default;
  // Waits for every thread to end (the program's own set is never destroyed).
  ~FileCalls();
  FileCalls(const FileCalls&) = delete;
  FileCalls& operator=(const FileCalls&) = delete;

  // Runs `work` at once on a thread of its own (an idle one, else a new one); `reply` is called
  // exactly once, by the call (FileCall::answer) or by the exit step. A call started once the exit
  // step let go of the others is answered kFileLetGo at once, without running.
  void start(ReplyFn reply, std::function<void(FileCall&)> work);

  // The exit step's side: waits up to `grace` for the calls still reading their file, then answers
  // each call still reading kFileLetGo and lets it go, and starts no call from then on. Answers
  // whether any call let go is still held (its thread has not ended). Safe from any thread, more
  // than once.
  bool let_go(std::chrono::milliseconds grace);
  // Waits until every call that went on has ended (the calls let go are not waited for).
  void wait_for_calls_going_on();
  // Whether a call let go is still held by its drive.
  [[nodiscard]] bool calls_let_go_still_held();

 private:
  friend class FileCall;
  void serve();
  // A call went past its reading (go_on) or ended: the exit step's waits look again.
  void call_moved_on();
  void ended(const std::shared_ptr<FileCall>& call);

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_work_;
  std::vector<std::shared_ptr<FileCall>> running_;
  std::size_t threads_ = 0;
  std::size_t idle_threads_ = 0;
  bool letting_go_ = false;
  bool stopping_ = false;
};

// The program's one set of file calls. Never destroyed: a thread held by a drive may outlive
// every other object of the process.
FileCalls& file_calls();

}  // namespace valmora::app
