// The running program of the loopback host's end-to-end tests (see serve_fixture.h). No tests here.
#include "src/host/serve_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <string_view>

#include "core/src/testing/test_helpers.h"

// The test's own environment, copied into the program's except for the three names the constructor
// sets itself.
extern char** environ;

namespace valmora::testing {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// Spawns the binary with stdout on a pipe and stderr appended to the file, then blocks in
// read_address(), so a constructed object already knows its port and token; a failed pipe, spawn
// or first line throws.
Valmora::Valmora(const fs::path& xdg, const std::vector<std::string>& extra_env) : stderr_file_(xdg / "stderr.txt") {
  int out[2];
  // Close-on-exec keeps both pipe ends out of the child; the dup2 copy made for stdout drops the
  // flag, so only stdout stays open there.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Appending lets several programs started on the same folder add to one file instead of
  // overwriting it.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    // Dropped so that each of these names appears once, with the value set below.
    if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("COMPUTERNAME=", 0) == 0 || entry.rfind("TZ=", 0) == 0)
      continue;
    env_text.emplace_back(entry);
  }
  env_text.push_back("XDG_DATA_HOME=" + xdg.string());
  env_text.push_back(std::string("COMPUTERNAME=") + kMachine);
  env_text.push_back("TZ=America/Sao_Paulo");
  // An extra entry takes the place of one of the same name.
  for (const auto& entry : extra_env) {
    // The name keeps its '=', so "TZ=UTC" removes "TZ=..." but not "TZX=...".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env_text, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env_text.push_back(entry);
  }
  std::vector<char*> envp;
  // envp points into env_text's strings, so env_text must stay unchanged until posix_spawn
  // returns.
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = VALMORA_BINARY;
  std::string serve = "--serve";
  char* argv[] = {binary.data(), serve.data(), nullptr};
  const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  stdout_ = out[0];
  if (spawned != 0) {
    // Reset so the destructor kills no process.
    pid_ = -1;
    ::close(stdout_);
    throw std::runtime_error("spawn");
  }
  read_address();
}

Valmora::~Valmora() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(stdout_);
}

void Valmora::read_address() {
  const std::string line = next_line();
  static const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))");
  std::smatch m;
  if (!std::regex_match(line, m, kAddress)) throw std::runtime_error("unexpected first line: " + line);
  port_ = std::stoi(m[1]);
  token_ = m[2];
}

Answer Valmora::call(const std::string& name, const std::string& body) {
  return post(name, body, {{"X-Valmora-Token", token_}});
}

Answer Valmora::call_within(const std::string& name, const std::string& body, int seconds) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(seconds, 0);
  auto res = client.Post(("/ipc/" + name).c_str(), {{"X-Valmora-Token", token_}}, body, "application/json");
  // No answer (refused connection or timeout) gives status 0; a body that is not JSON parses to a
  // discarded value instead of throwing.
  if (!res) return {0, nullptr};
  return {res->status, ordered_json::parse(res->body, nullptr, false)};
}

Answer Valmora::post(const std::string& name, const std::string& body, const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(60, 0);
  auto res = client.Post(("/ipc/" + name).c_str(), headers, body, "application/json");
  if (!res) return {0, nullptr};
  {
    // Locked because calls from several threads may end here at once.
    std::lock_guard lock(last_headers_mutex_);
    last_headers_ = res->headers;
  }
  return {res->status, ordered_json::parse(res->body, nullptr, false)};
}

ordered_json Valmora::ok(const std::string& name, const json& args) {
  const auto answer = call(name, args.dump());
  // EXPECT rather than ASSERT: the test goes on and still gets the body.
  EXPECT_EQ(answer.status, 200) << name << " " << answer.body.dump();
  return answer.body;
}

std::string Valmora::error(const std::string& name, const json& args) {
  const auto answer = call(name, args.dump());
  EXPECT_EQ(answer.status, 400) << name << " " << answer.body.dump();
  // dump() keeps JSON quoting, so a string error comes back with its quotes.
  return answer.body.dump();
}

ordered_json Valmora::api(const std::string& command, const json& args) {
  return ok("api", json{{"command", command}, {"args", args}});
}

std::string Valmora::api_error(const std::string& command, const json& args) {
  return error("api", json{{"command", command}, {"args", args}});
}

int Valmora::terminate() {
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Valmora::end_within(int signal, std::chrono::milliseconds limit) {
  // A pidfd becomes readable when the process ends, which lets poll wait with a limit, unlike
  // waitpid.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (ended < 0) throw std::runtime_error("pidfd_open");
  ::kill(pid_, signal);
  pollfd p{ended, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(limit.count()));
  ::close(ended);
  // On timeout pid_ stays set, so the destructor kills and reaps the process.
  if (ready != 1) return -2;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Valmora::stderr_text() const { return read(stderr_file_); }

// Reads one byte at a time so nothing after the newline is consumed and a later read_address finds
// its own line; the 30-second deadline covers the whole line, not each byte.
std::string Valmora::next_line() {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{stdout_, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      throw std::runtime_error("no line on stdout; stderr: " + stderr_text());
    }
    char c;
    if (::read(stdout_, &c, 1) != 1) throw std::runtime_error("stdout closed; stderr: " + stderr_text());
    if (c == '\n') return line;
    line.push_back(c);
  }
}

std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

}  // namespace valmora::testing
