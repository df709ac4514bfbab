#pragma once
// The loopback host's own HTTP/1.1 server: small, and bounded in everything a caller controls.
//
//   HttpServer server(limits, [&](const HttpRequest& req) -> HttpResponse { ... },
//                             [&](const HttpRequest& req) { return allowed(req); });
//   const int port = server.bind("127.0.0.1", 0);   // -1 when the port cannot be had
//   server.run();                                    // until stop() (from any thread)
//
// Each connection has a thread of its own, so a slow caller holds only its own. A request's line
// and headers must arrive whole within `head_deadline` and fit `max_line_bytes` per line and
// `max_head_bytes` in all; its body must fit `max_body_bytes` (Content-Length only). A request that
// breaks a limit is answered (431, 414, 413, 408, 400 or 501) and its connection closed. The
// `admit` check runs as soon as the head is read: a refused request is answered 403 and its
// connection closed before a byte of its body is read. A connection counts as a stranger's until
// one of its requests is admitted: at most `max_unadmitted_connections` of those are kept, and a
// new one pushes the oldest out, so that idle strangers can never keep an admitted caller from
// being served. Admitted connections beyond `max_connections` are answered 503 and closed.
// stop() closes every connection and returns from run() once their threads ended; a connection whose
// request is being answered sends its answer first, then closes.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valmora::host {

struct HttpLimits {
  std::size_t max_line_bytes = 8 * 1024;
  std::size_t max_head_bytes = 64 * 1024;
  std::size_t max_body_bytes = 16 * 1024 * 1024;
  std::chrono::milliseconds head_deadline{5000};
  std::chrono::milliseconds body_deadline{60000};
  std::size_t max_connections = 256;
  std::size_t max_unadmitted_connections = 512;
};

struct HttpRequest {
  std::string method;
  std::string path;   // percent-decoded, without the query
  std::string query;  // as sent, without "?"
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  std::string body;

  // The first header of that name (any letter case), or nothing.
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
  // The first query parameter of that name, percent-decoded ("+" as a blank), or nothing.
  [[nodiscard]] std::optional<std::string> query_param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// What a head of request text holds, or why it cannot be used (the status to answer).
struct ParsedHead {
  int refusal = 0;  // 0 when the head was read
  HttpRequest request;
  std::optional<std::size_t> content_length;
  bool keep_alive = true;
  bool expects_continue = false;
};

// Parses the request line and headers of `head` (everything before the empty line, line ends
// included). Exposed for the tests.
[[nodiscard]] ParsedHead parse_request_head(std::string_view head, const HttpLimits& limits);

// "%41b+c" -> "Ab c" when `plus_is_blank`; a broken escape is kept as it stands.
[[nodiscard]] std::string percent_decode(std::string_view text, bool plus_is_blank);

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  using Admit = std::function<bool(const HttpRequest&)>;

  HttpServer(HttpLimits limits, Handler handler, Admit admit);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on `address`:`port` (0: any free port); answers the port, or -1.
  int bind(const std::string& address, int port);
  // Accepts connections until stop(); then closes the open ones and waits for their threads.
  void run();
  // Makes run() return; safe from any thread, before or during run().
  void stop();

 private:
  void serve_connection(int fd);
  void connection_ended(int fd);
  // Moves `fd` from the strangers to the admitted connections; false when these are all taken.
  bool admitted(int fd);

  HttpLimits limits_;
  Handler handler_;
  Admit admit_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable all_ended_;
  std::set<int> open_;
  std::deque<int> unadmitted_;  // open connections with no admitted request yet, oldest first
  std::set<int> admitted_;
  std::set<int> answering_;  // connections whose request is in the handler or its answer being sent
  bool stopping_ = false;
};

}  // namespace valmora::host
