/*
 * Checks and serves the loopback host's requests: small helpers check the Host, Origin and token,
 * build the page policy and read --port, and run_serve connects them to an HttpServer. run_serve
 * reads the port, installs SIGINT/SIGTERM handlers that write into stop_pipe, opens the data
 * folder and the app state, and makes a fresh token. It then binds, prints the start address and
 * blocks in server.run(). A second thread waits on stop_pipe for a byte, either a signal byte or
 * the host byte written after run() returns, then calls begin_exit and server.stop. exit_step runs
 * once that thread is joined.
 */
#include "src/host/loopback_host.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "src/app/app_state.h"
#include "src/app/request_channel.h"
#include "src/app/run.h"
#include "src/app/startup.h"
#include "src/embedded/embedded_files.h"
#include "src/host/http_server.h"

namespace valmora::host {

namespace {

constexpr std::string_view kTokenHeader = "X-Valmora-Token";
constexpr std::string_view kPolicyWithoutOrigin =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src "
    "ipc: ";

// ORs the XOR of every byte pair, so the loop always runs the full length whatever the position of
// the first difference; only a length mismatch returns early. Example: "ab" against "ac" leaves
// diff at 0x01, so false.
bool same_secret(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

// One cookie name per port: pages on port 4321 get valmora_token_4321, so a cookie left by a host
// on another port never matches.
std::string cookie_name(int port) { return "valmora_token_" + std::to_string(port); }

// The value of cookie `name` in a Cookie header.
std::optional<std::string_view> cookie_value(std::string_view header, std::string_view name) {
  // Walks the ';'-separated pairs, dropping leading spaces, and matches a pair only when it starts
  // with the name followed by '='. For "x=1; valmora_token_4321=abc" the first pair fails and the
  // second yields "abc".
  while (!header.empty()) {
    const auto end = header.find(';');
    std::string_view pair = header.substr(0, end);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// 32 bytes from getrandom, hex-encoded into a 64-character token. getrandom may fill fewer bytes
// than asked or be interrupted, so the loop retries on EINTR and keeps filling; any other error
// throws.
std::string random_token() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("não foi possível gerar o código de acesso");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0x0F]);
  }
  return token;
}

// Paths shorter than five characters give a shorter substring and never match.
bool is_ipc(std::string_view path) { return path.substr(0, 5) == "/ipc/"; }

}  // namespace

bool request_allowed(const RequestCheck& request, std::string_view token, int port) {
  const std::string port_text = std::to_string(port);
  if (!request.host || (*request.host != "127.0.0.1:" + port_text && *request.host != "localhost:" + port_text)) {
    return false;
  }
  if (request.origin && *request.origin != "http://" + std::string(*request.host)) return false;
  if (request.token_header && same_secret(*request.token_header, token)) return true;
  // Only the channel needs the header; a page and its files may come with the start address's
  // token or the cookie that it set (a browser sends no custom header when it loads them).
  if (is_ipc(request.path)) return false;
  if (request.token_query && same_secret(*request.token_query, token)) return true;
  if (request.cookie_header) {
    const auto cookie = cookie_value(*request.cookie_header, cookie_name(port));
    if (cookie && same_secret(*cookie, token)) return true;
  }
  return false;
}

// The origin is appended to connect-src, so pages may connect to 'ipc:' and to the origin given.
std::string content_security_policy(std::string_view origin) {
  return std::string(kPolicyWithoutOrigin) + std::string(origin);
}

// The last --port or --port=N wins, and a bare --port at the end fails. At most five decimal
// digits keep the value under 100000, so the int cannot overflow before the range test: "-1" and
// "80a" fail on a character, and "65536" fails on the range.
std::optional<int> port_option(int argc, char** argv) {
  std::optional<std::string_view> value;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--port") {
      if (i + 1 >= argc) return std::nullopt;
      value = argv[++i];
    } else if (arg.substr(0, 7) == "--port=") {
      value = arg.substr(7);
    }
  }
  if (!value) return 0;
  if (value->empty() || value->size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return port;
}

}  // namespace valmora::host

namespace valmora::host {
namespace {

// Written by the signal handler (async-signal-safe: one write) and read by the stopping thread.
int stop_pipe[2] = {-1, -1};
// The byte read from stop_pipe tells the stopping thread what woke it; only kStopBySignal sets
// stop_requested.
constexpr char kStopBySignal = 's';
constexpr char kStopByHost = 'h';

// errno is saved and restored so the interrupted code sees it unchanged; the write's result is
// ignored.
void note_stop_signal(int) {
  const int saved = errno;
  const char byte = kStopBySignal;
  [[maybe_unused]] const auto written = ::write(stop_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace
}  // namespace valmora::host

namespace valmora::app {

// Returns 2 for a bad --port, 1 when setup or bind fails, and 0 after a normal stop.
int run_serve(int argc, char** argv) {
  const auto port_wanted = host::port_option(argc, argv);
  if (!port_wanted) {
    std::fputs("[valmora] porta inválida: use --port seguido de um número de 0 a 65535\n", stderr);
    return 2;
  }

  // SIGINT and SIGTERM only write a byte into a pipe that one thread of our own (below) waits on.
  // A handler, not a blocked mask: libraries loaded with the program (the web engine's allocator)
  // start threads before main, and a signal delivered to one of them would end the process
  // without the exit step.
  if (::pipe2(host::stop_pipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "[valmora] não foi possível preparar o encerramento: %s\n", std::strerror(errno));
    return 1;
  }
  // SA_RESTART resumes calls that the handler interrupts where the system allows it; the reading
  // thread below still loops on EINTR.
  struct sigaction on_stop {};
  on_stop.sa_handler = host::note_stop_signal;
  sigemptyset(&on_stop.sa_mask);
  on_stop.sa_flags = SA_RESTART;
  sigaction(SIGINT, &on_stop, nullptr);
  sigaction(SIGTERM, &on_stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::filesystem::path folder;
  try {
    folder = application_data_folder();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[valmora] %s\n", error.what());
    return 1;
  }
  const auto state = setup_app(folder);

  std::string token;
  try {
    token = host::random_token();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[valmora] %s\n", error.what());
    return 1;
  }

  // Calls of the interface are taken one after another, as the window's main thread would.
  std::mutex channel;
  // port stays -1 until bind returns. admit and route capture it by reference, and run() is only
  // entered after bind, so every request sees the bound port.
  int port = -1;
  // The query token is copied into a local string because RequestCheck holds only views; an empty
  // ?token= is left absent.
  const auto admit = [&](const host::HttpRequest& req) {
    host::RequestCheck check;
    check.path = req.path;
    check.host = req.header("Host");
    check.origin = req.header("Origin");
    check.token_header = req.header(host::kTokenHeader);
    check.cookie_header = req.header("Cookie");
    const std::string query_token = req.query_param("token").value_or(std::string());
    if (!query_token.empty()) check.token_query = query_token;
    return host::request_allowed(check, token, port);
  };
  // Only POST /ipc/<name> with a non-empty name reaches the channel. Every other request is looked
  // up among the embedded files, and only a GET can find one.
  const auto route = [&](const host::HttpRequest& req) {
    host::HttpResponse res;
    if (req.method == "POST" && host::is_ipc(req.path) && req.path.size() > 5) {
      const std::string name = req.path.substr(5);
      // handle_request answers through the callback. The promise turns that answer into a value
      // this connection thread waits for after the lock is released, so the next call may start
      // while this reply is still pending.
      std::promise<ChannelReply> promise;
      auto answered = promise.get_future();
      {
        std::lock_guard<std::mutex> one_at_a_time(channel);
        handle_request(*state, name, req.body, [&promise](ChannelReply reply) { promise.set_value(std::move(reply)); });
      }
      ChannelReply reply = answered.get();
      // A failed reply becomes a 400 whose body is the reply's JSON.
      res.status = reply.ok ? 200 : 400;
      res.content_type = "application/json";
      res.body = std::move(reply.json);
      return res;
    }
    // A path that is not stored and a file that fails to decompress give the same 404.
    const auto* file = req.method == "GET" ? embedded::find_file(req.path) : nullptr;
    std::optional<std::string> content;
    if (file != nullptr) content = embedded::decompress(*file);
    if (!content) {
      res.status = 404;
      res.body = "não encontrado";
      return res;
    }
    // The policy names the Host the browser used, so a page loaded from localhost may connect to
    // localhost.
    const std::string origin = "http://" + std::string(req.header("Host").value_or(""));
    res.headers.emplace_back("Content-Security-Policy", host::content_security_policy(origin));
    // A page loaded with ?token= gets the cookie, so its own files, fetched without the query,
    // still pass admit. HttpOnly keeps the cookie out of scripts and SameSite=Strict keeps it off
    // cross-site requests.
    if (req.query_param("token")) {
      res.headers.emplace_back("Set-Cookie",
                               host::cookie_name(port) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    }
    res.content_type = std::string(file->content_type);
    res.body = std::move(*content);
    return res;
  };

  host::HttpServer server(host::HttpLimits{}, route, admit);
  // On failure exit_step still runs, so the shutdown work happens for the state already set up.
  port = server.bind("127.0.0.1", *port_wanted);
  if (port < 0) {
    std::fprintf(stderr, "[valmora] não foi possível abrir a porta %d em 127.0.0.1\n", *port_wanted);
    exit_step(*state);
    return 1;
  }

  std::atomic<bool> stop_requested{false};
  std::thread signals([&] {
    char byte = 0;
    // Retries only on EINTR. On EOF or any other error byte stays 0, which counts as a host stop.
    while (::read(host::stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    stop_requested = byte == host::kStopBySignal;
    // A refresh waiting for the network holds its call open: it ends first, so the server's
    // wait for its open calls ends too.
    begin_exit(*state);
    server.stop();
  });

  // The start address carries the port and token, and it is flushed at once so a process reading
  // stdout gets it before run() blocks.
  std::printf("http://127.0.0.1:%d/?token=%s\n", port, token.c_str());
  std::fflush(stdout);
  server.run();
  // When run() returned without a signal, this byte wakes the waiting thread so it can finish and
  // be joined.
  if (!stop_requested) {
    const char byte = host::kStopByHost;
    [[maybe_unused]] const auto written = ::write(host::stop_pipe[1], &byte, 1);
  }
  signals.join();

  exit_step(*state);
  return 0;
}

}  // namespace valmora::app
