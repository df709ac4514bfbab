// The loopback host under callers that are slow, endless or without the token: the real program,
// raw sockets, every wait bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/host/serve_fixture.h"

namespace valmora::host {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Valmora;

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  return fd;
}

bool send_text(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything the server sends until it closes the connection, or until `limit` passed.
std::string read_until_closed(int fd, std::chrono::milliseconds limit, bool& closed) {
  const auto deadline = Clock::now() + limit;
  std::string text;
  closed = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return text;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return text;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      closed = true;
      return text;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

// The resident size of a process in kB.
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

std::string host_line(const Valmora& app) { return "Host: 127.0.0.1:" + std::to_string(app.port()) + "\r\n"; }

class HostLimits : public testing::ServeTest {};

// Sixteen callers that send a header line now and then and one that sends endless header bytes
// never keep the interface's calls waiting, nor make the program grow.
TEST_F(HostLimits, SlowAndEndlessCallersDoNotStarveTheInterface) {
  Valmora app(xdg_.path());
  ASSERT_EQ(app.call("get_system_status", "{}").status, 200);
  const long idle_kb = resident_kb(app.pid());
  std::atomic<bool> done{false};

  std::vector<int> slow;
  for (int i = 0; i < 16; ++i) {
    const int fd = connect_to(app.port());
    send_text(fd, "POST /ipc/get_system_status HTTP/1.1\r\n" + host_line(app));
    slow.push_back(fd);
  }
  std::thread trickle([&] {
    // One more header line on every slow connection about every 300 ms while the calls run.
    while (!done) {
      for (const int fd : slow) send_text(fd, "X-Devagar: sim\r\n");
      for (int i = 0; i < 30 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::atomic<long long> flooded{0};
  std::thread flood([&] {
    const int fd = connect_to(app.port());
    const std::string chunk(64 * 1024, 'a');
    send_text(fd, "GET / HTTP/1.1\r\nX-Sem-Fim: ");
    while (flooded < 200LL * 1024 * 1024 && send_text(fd, chunk)) flooded += static_cast<long long>(chunk.size());
    ::close(fd);
  });

  long peak_kb = 0;
  for (int i = 0; i < 50; ++i) {
    const auto started = Clock::now();
    const auto answer = app.call("get_system_status", "{}");
    const auto took = Clock::now() - started;
    EXPECT_EQ(answer.status, 200) << i;
    EXPECT_LT(took, std::chrono::seconds(1)) << i;
    peak_kb = std::max(peak_kb, resident_kb(app.pid()));
  }
  done = true;
  trickle.join();
  flood.join();
  peak_kb = std::max(peak_kb, resident_kb(app.pid()));
  // The attack may not make the program grow; the sanitizers' own memory makes even an idle
  // program close to the absolute bound, which holds for the normal build.
  EXPECT_LT(peak_kb - idle_kb, 100 * 1024) << "idle " << idle_kb << " kB, peak " << peak_kb << " kB";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak_kb, 150 * 1024);
#endif
  // The endless line was cut off long before 200 MB.
  EXPECT_LT(flooded.load(), 200LL * 1024 * 1024);
  for (const int fd : slow) ::close(fd);
  EXPECT_EQ(app.terminate(), 0);
}

// Six hundred connections that never send a byte (more than the host keeps for callers it does
// not know yet) never keep a caller with the token out: each of its calls is answered.
TEST_F(HostLimits, IdleStrangersNeverKeepTheTokenCallerOut) {
  Valmora app(xdg_.path());
  ASSERT_EQ(app.call("get_system_status", "{}").status, 200);
  std::vector<int> idle;
  for (int i = 0; i < 600; ++i) idle.push_back(connect_to(app.port()));
  for (int i = 0; i < 20; ++i) {
    const auto started = Clock::now();
    EXPECT_EQ(app.call("get_system_status", "{}").status, 200) << i;
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2)) << i;
    // More strangers keep arriving between the calls.
    for (int j = 0; j < 20; ++j) idle.push_back(connect_to(app.port()));
  }
  for (const int fd : idle) ::close(fd);
  EXPECT_EQ(app.terminate(), 0);
}

// The peak resident size of a process in kB.
long peak_kb_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Requests of nearly 16 MiB, nested as deep as they go or as wide, cost the program a few times
// their size at most, and the memory goes back once they are answered.
TEST_F(HostLimits, ALargeRequestCostsAFewTimesItsSize) {
  Valmora app(xdg_.path());
  ASSERT_EQ(app.call("get_system_status", "{}").status, 200);
  const long idle_kb = resident_kb(app.pid());
  constexpr std::size_t kSize = 16 * 1024 * 1024 - 64;
  const std::string prefix = R"({"command":"list_accounts","args":)";
  std::string deep = prefix;
  deep.append((kSize - prefix.size()) / 2, '[');
  deep.append(kSize - deep.size() - 1, ']');
  deep += '}';
  std::string wide = prefix + "[0";
  while (wide.size() + 4 < kSize) wide += ",0";
  wide += "]}";
  for (const std::string* body : {&deep, &wide}) {
    const auto answer = app.call("api", *body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_TRUE(answer.body.is_string()) << answer.body.dump().substr(0, 200);
  }
  const long peak_kb = peak_kb_of(app.pid());
  const long after_kb = resident_kb(app.pid());
  const long body_kb = static_cast<long>(kSize / 1024);
  // The sanitizers keep freed memory in quarantine and add their own: the bounds hold for the
  // normal build.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak_kb - idle_kb, 5 * body_kb) << "idle " << idle_kb << " kB, peak " << peak_kb << " kB";
  EXPECT_LT(after_kb - idle_kb, body_kb) << "idle " << idle_kb << " kB, after " << after_kb << " kB";
#else
  (void)peak_kb;
  (void)after_kb;
  (void)body_kb;
#endif
  EXPECT_EQ(app.call("get_system_status", "{}").status, 200);
  EXPECT_EQ(app.terminate(), 0);
}

// A request without the token is answered 403 at once and its body is never waited for; a head
// that does not arrive whole in time is cut off; oversized heads and bodies are refused.
TEST_F(HostLimits, RefusalsCloseTheConnection) {
  Valmora app(xdg_.path());
  bool closed = false;

  int fd = connect_to(app.port());
  send_text(fd, "POST /ipc/get_system_status HTTP/1.1\r\n" + host_line(app) + "Content-Length: 1000000\r\n\r\n");
  std::string answer = read_until_closed(fd, std::chrono::seconds(5), closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 403 ", 0), 0u) << answer;
  EXPECT_TRUE(closed);
  ::close(fd);

  fd = connect_to(app.port());
  send_text(fd, "POST /ipc/get_system_status HTTP/1.1\r\n" + host_line(app) + "X-Valmora-Token: " + app.token() +
                    "\r\nContent-Length: 20000000\r\n\r\n");
  answer = read_until_closed(fd, std::chrono::seconds(5), closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 413 ", 0), 0u) << answer;
  EXPECT_TRUE(closed);
  ::close(fd);

  fd = connect_to(app.port());
  send_text(fd, "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n");
  answer = read_until_closed(fd, std::chrono::seconds(5), closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 414 ", 0), 0u) << answer;
  EXPECT_TRUE(closed);
  ::close(fd);

  fd = connect_to(app.port());
  std::string many = "GET / HTTP/1.1\r\n" + host_line(app);
  for (int i = 0; i < 20; ++i) many += "X-Cabecalho-" + std::to_string(i) + ": " + std::string(4000, 'b') + "\r\n";
  send_text(fd, many);
  answer = read_until_closed(fd, std::chrono::seconds(5), closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 431 ", 0), 0u) << answer;
  EXPECT_TRUE(closed);
  ::close(fd);

  // A head still unfinished after the deadline (5 s) is cut off.
  fd = connect_to(app.port());
  const auto started = Clock::now();
  send_text(fd, "POST /ipc/get_system_status HTTP/1.1\r\n");
  answer = read_until_closed(fd, std::chrono::seconds(10), closed);
  EXPECT_TRUE(closed);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(8));
  EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
  ::close(fd);

  // The program still answers, and the same connection carries several calls.
  fd = connect_to(app.port());
  const std::string call = "POST /ipc/get_system_status HTTP/1.1\r\n" + host_line(app) +
                           "X-Valmora-Token: " + app.token() + "\r\nContent-Length: 2\r\n\r\n{}";
  send_text(fd, call + call);
  std::string both;
  while (both.find("HTTP/1.1 200 ", both.find("HTTP/1.1 200 ") + 1) == std::string::npos) {
    std::string more = read_until_closed(fd, std::chrono::milliseconds(500), closed);
    if (more.empty()) break;
    both += more;
  }
  EXPECT_NE(both.find("HTTP/1.1 200 ", both.find("HTTP/1.1 200 ") + 1), std::string::npos) << both;
  ::close(fd);
  EXPECT_EQ(app.terminate(), 0);
}

}  // namespace
}  // namespace valmora::host
