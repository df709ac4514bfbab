/*
 * Serves HTTP/1.1 on a loopback socket with one detached thread per connection, bounding every
 * size and wait that a caller controls. run() polls the listening socket and the wake pipe that
 * stop() writes to. It registers each accepted connection in open_ and unadmitted_ under mutex_
 * before that connection's thread starts. serve_connection reads a head within head_deadline,
 * measuring lines and the total size as bytes arrive, parses it, and asks admit_ and then
 * admitted() before reading any body; it then calls handler_ and loops while keep-alive holds.
 * answering_ marks connections inside the handler so that stopping lets their answers out, and
 * connection_ended closes each descriptor and wakes run(), which waits until open_ is empty.
 */
#include "src/host/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

namespace valmora::host {

namespace {

using Clock = std::chrono::steady_clock;

// Every write_all call gets this long to push out all of its data, however many sends that takes.
constexpr auto kWriteDeadline = std::chrono::seconds(30);
constexpr std::size_t kReadChunk = 16 * 1024;

// Header names are stored through this, so header() lowers the wanted name the same way and
// matches in any letter case.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Accepts the characters allowed in HTTP method names and header names: letters, digits and this
// punctuation.
bool is_token_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// From this body size on, the memory of a request is handed back once it is answered, and a
// response's body is sent from where it lies.
constexpr std::size_t kLargeBody = 1024 * 1024;

// Statuses not listed here still go out, with the reason "Error".
const char* reason_of(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// Clamped to 1<<30 so that the millisecond count always fits the int timeout that poll takes; a
// passed deadline gives 0, which makes poll return at once.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Appends what the peer sends next (at most kReadChunk bytes) to `buffer`, waiting at most until
// `deadline`. False on time-out, end of stream or error.
bool read_some(int fd, std::string& buffer, Clock::time_point deadline) {
  // An interrupted poll or recv is retried against the same deadline, so interruptions never
  // stretch the wait.
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[kReadChunk];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

// Each send may take only part of the data; the loop sends the rest until all is gone, the
// deadline passes or the peer fails.
bool write_all(int fd, std::string_view data, int flags = 0) {
  const auto deadline = Clock::now() + kWriteDeadline;
  while (!data.empty()) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | flags);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The head always carries Content-Length and an explicit Connection header, so the caller knows
// where the body ends and whether the connection stays open.
bool send_response(int fd, const HttpResponse& response, bool keep_alive) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_of(response.status) + "\r\n";
  out += "Content-Type: " + response.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  // A large body (a big statement's preview) is sent from where it lies rather than copied
  // behind the head; the head is held back until the body follows it.
  if (response.body.size() >= kLargeBody) return write_all(fd, out, MSG_MORE) && write_all(fd, response.body);
  out += response.body;
  return write_all(fd, out);
}

// The refusal keeps the default plain-text content type and carries the given text as its body.
HttpResponse refusal(int status, std::string text) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(text);
  return response;
}

// The texts given to callers are in Portuguese; 414 and 431 share one text.
std::string refusal_text(int status) {
  switch (status) {
    case 403: return "acesso negado";
    case 408: return "o pedido demorou demais";
    case 413: return "o pedido é grande demais";
    case 414:
    case 431: return "o cabeçalho do pedido é grande demais";
    case 501: return "forma de envio não suportada";
    case 503: return "conexões demais abertas; tente de novo";
    default: return "pedido inválido";
  }
}

// Returns -1 for anything that is not a hex digit, which percent_decode reads as a broken escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text, bool plus_is_blank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A '%' needs two more characters after it: "%4" at the end is kept as it stands, while "%41"
    // becomes "A".
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_blank && c == '+' ? ' ' : c);
  }
  return out;
}

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (key == wanted) return std::string_view(value);
  }
  return std::nullopt;
}

// A pair without '=' matches with an empty value; with "a&b=2", asking for "a" gives "" and asking
// for "b" gives "2".
std::optional<std::string> HttpRequest::query_param(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const auto end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    const auto equals = pair.find('=');
    const std::string key = percent_decode(pair.substr(0, equals), true);
    if (key == name) {
      return equals == std::string_view::npos ? std::string() : percent_decode(pair.substr(equals + 1), true);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// Splits on '\n' and drops one trailing '\r' from each line, so bare LF line ends are accepted as
// well; the first refusal found is returned at once.
ParsedHead parse_request_head(std::string_view head, const HttpLimits& limits) {
  ParsedHead parsed;
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const auto end = head.find('\n');
    std::string_view line = head.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  // An empty first line, such as a leading blank line before the request, is refused as 400.
  if (lines.empty() || lines.front().empty()) {
    parsed.refusal = 400;
    return parsed;
  }
  // Request line: METHOD SP target SP HTTP/1.x
  const std::string_view first = lines.front();
  if (first.size() > limits.max_line_bytes) {
    parsed.refusal = 414;
    return parsed;
  }
  const auto space1 = first.find(' ');
  const auto space2 = space1 == std::string_view::npos ? space1 : first.find(' ', space1 + 1);
  // The request line must hold exactly two spaces; "GET  / HTTP/1.1" with a double space gives an
  // empty target and is refused.
  if (space2 == std::string_view::npos || first.find(' ', space2 + 1) != std::string_view::npos) {
    parsed.refusal = 400;
    return parsed;
  }
  const std::string_view method = first.substr(0, space1);
  const std::string_view target = first.substr(space1 + 1, space2 - space1 - 1);
  const std::string_view version = first.substr(space2 + 1);
  if (method.empty() || !std::all_of(method.begin(), method.end(), is_token_char) || target.empty() ||
      target.front() != '/' || (version != "HTTP/1.1" && version != "HTTP/1.0")) {
    parsed.refusal = 400;
    return parsed;
  }
  HttpRequest& request = parsed.request;
  request.method = std::string(method);
  const auto question = target.find('?');
  request.path = percent_decode(target.substr(0, question), false);
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
  // HTTP/1.1 keeps the connection open unless a Connection header says otherwise; HTTP/1.0 closes
  // it unless one asks to keep it.
  parsed.keep_alive = version == "HTTP/1.1";

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    // Header lines are measured here without their '\r'; serve_connection has already measured
    // them with it.
    if (line.size() > limits.max_line_bytes) {
      parsed.refusal = 431;
      return parsed;
    }
    const auto colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos ||
        !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), is_token_char)) {
      parsed.refusal = 400;
      return parsed;
    }
    request.headers.emplace_back(lower(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1))));
  }

  // Any Transfer-Encoding is refused, so a body is framed by Content-Length alone.
  if (request.header("transfer-encoding")) {
    parsed.refusal = 501;
    return parsed;
  }
  for (const auto& [key, value] : request.headers) {
    if (key != "content-length") continue;
    // At most 19 digits keeps the value below 2^64, so stoull cannot throw; repeated
    // Content-Length headers must agree.
    if (value.empty() || value.size() > 19 || !std::all_of(value.begin(), value.end(), [](char c) {
          return c >= '0' && c <= '9';
        })) {
      parsed.refusal = 400;
      return parsed;
    }
    const std::size_t length = std::stoull(value);
    if (parsed.content_length && *parsed.content_length != length) {
      parsed.refusal = 400;
      return parsed;
    }
    parsed.content_length = length;
  }
  if (const auto connection = request.header("connection")) {
    const std::string tokens = lower(*connection);
    // This is a substring search, so "close" anywhere in the value ends keep-alive.
    if (tokens.find("close") != std::string::npos) parsed.keep_alive = false;
    if (tokens.find("keep-alive") != std::string::npos && version == "HTTP/1.0") parsed.keep_alive = true;
  }
  if (const auto expect = request.header("expect")) parsed.expects_continue = lower(*expect) == "100-continue";
  return parsed;
}

HttpServer::HttpServer(HttpLimits limits, Handler handler, Admit admit)
    : limits_(limits), handler_(std::move(handler)), admit_(std::move(admit)) {
  // If the pipe cannot be made both ends stay -1, stop() writes nothing and run() returns on its
  // first pass.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

HttpServer::~HttpServer() {
  if (listen_fd_ >= 0) ::close(listen_fd_);
  for (const int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

// SO_REUSEADDR lets the port be bound again while old connections on it are still closing.
int HttpServer::bind(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 128) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t size = sizeof where;
  // With port 0 the system picks the port, so the real one is read back from the socket.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
    ::close(fd);
    return -1;
  }
  listen_fd_ = fd;
  return ntohs(where.sin_port);
}

void HttpServer::stop() {
  const char byte = 's';
  // The pipe is non-blocking, so this never blocks; the byte stays in the pipe, so a stop() before
  // run() still makes run() return.
  if (wake_[1] >= 0) [[maybe_unused]] const auto written = ::write(wake_[1], &byte, 1);
}

void HttpServer::run() {
  for (;;) {
    pollfd watch[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = ::poll(watch, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // Leaves the accept loop on a poll error, on a wake byte, or when there is no wake pipe at
    // all.
    if (ready < 0 || (watch[1].revents & POLLIN) != 0 || wake_[0] < 0) break;
    if ((watch[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The lock is held until the thread exists, so its connection_ended cannot run before the fd
    // is in open_ and unadmitted_.
    std::lock_guard<std::mutex> hold(mutex_);
    // A stranger's connection that said nothing useful for longest makes room: its thread sees the
    // connection end and closes it.
    if (limits_.max_unadmitted_connections == 0) {
      ::close(fd);
      continue;
    }
    // With a limit of 512 the 513th stranger evicts the oldest; shutdown rather than close leaves
    // the descriptor number owned by its thread until connection_ended closes it.
    while (unadmitted_.size() >= limits_.max_unadmitted_connections) {
      ::shutdown(unadmitted_.front(), SHUT_RDWR);
      unadmitted_.pop_front();
    }
    unadmitted_.push_back(fd);
    open_.insert(fd);
    std::thread([this, fd] {
      serve_connection(fd);
      connection_ended(fd);
    }).detach();
  }
  std::unique_lock<std::mutex> hold(mutex_);
  // From here serve_connection returns before or after calling the handler instead of taking
  // another request.
  stopping_ = true;
  // A connection whose request is being answered still sends its answer (the exit step answers the
  // calls it lets go): only its reading ends.
  for (const int fd : open_) ::shutdown(fd, answering_.contains(fd) ? SHUT_RD : SHUT_RDWR);
  // Each connection's thread runs connection_ended as its last step, so this wait returns only
  // after all of them have finished.
  all_ended_.wait(hold, [this] { return open_.empty(); });
}

// Closing under the lock, after removal from every set, keeps run() and admitted() from seeing a
// descriptor number that the system might already reuse.
void HttpServer::connection_ended(int fd) {
  std::lock_guard<std::mutex> hold(mutex_);
  ::close(fd);
  open_.erase(fd);
  admitted_.erase(fd);
  answering_.erase(fd);
  std::erase(unadmitted_, fd);
  all_ended_.notify_all();
}

// Counts against max_connections only once per connection; with 256 admitted, a new connection's
// first allowed request gets false and is answered 503.
bool HttpServer::admitted(int fd) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (admitted_.contains(fd)) return true;
  if (admitted_.size() >= limits_.max_connections) return false;
  std::erase(unadmitted_, fd);
  admitted_.insert(fd);
  return true;
}

void HttpServer::serve_connection(int fd) {
  std::string buffer;
  for (;;) {
    // The head: whole within the deadline, every line and the whole within their limits.
    const auto head_deadline = Clock::now() + limits_.head_deadline;
    std::size_t head_end = std::string::npos;
    std::size_t searched = 0;
    std::size_t line_start = 0;  // where the first line not yet measured begins
    for (;;) {
      // The search starts three bytes back, so a "\r\n\r\n" split across two reads is still found
      // without searching the whole buffer again.
      head_end = buffer.find("\r\n\r\n", searched > 3 ? searched - 3 : 0);
      const std::size_t measured_until = head_end == std::string::npos ? buffer.size() : head_end + 2;
      searched = buffer.size();
      // Every line, finished or not, within its limit: the first one is the request line.
      int too_long = 0;
      for (;;) {
        const auto line_end = buffer.find('\n', line_start);
        const bool finished = line_end != std::string::npos && line_end < measured_until;
        const std::size_t length = (finished ? line_end : measured_until) - line_start;
        // The limit plus one allows the '\r' counted in a finished line; with 8192 an 8193-byte
        // line passes and an 8194-byte line is refused.
        if (length > limits_.max_line_bytes + 1) too_long = line_start == 0 ? 414 : 431;
        if (!finished || too_long != 0) break;
        line_start = line_end + 1;
      }
      // The total counts through the blank line's CRLF; twenty 4000-byte headers make about 80
      // KiB, above the 64 KiB default, and get 431.
      if (too_long == 0 && (head_end == std::string::npos ? buffer.size() : head_end + 4) > limits_.max_head_bytes) {
        too_long = 431;
      }
      if (too_long != 0) {
        send_response(fd, refusal(too_long, refusal_text(too_long)), false);
        return;
      }
      if (head_end != std::string::npos) break;
      if (!read_some(fd, buffer, head_deadline)) {
        // Only a connection that sent something gets the 408; one that never sent a byte, or whose
        // peer closed, just ends.
        if (!buffer.empty() && Clock::now() >= head_deadline) {
          send_response(fd, refusal(408, refusal_text(408)), false);
        }
        return;
      }
    }
    // The slice keeps the last header's CRLF but not the blank line, so the parser sees no empty
    // final line.
    ParsedHead parsed = parse_request_head(std::string_view(buffer).substr(0, head_end + 2), limits_);
    buffer.erase(0, head_end + 4);
    if (parsed.refusal != 0) {
      send_response(fd, refusal(parsed.refusal, refusal_text(parsed.refusal)), false);
      return;
    }
    // A stranger gets no further: nothing of the body is read.
    if (!admit_(parsed.request)) {
      send_response(fd, refusal(403, refusal_text(403)), false);
      return;
    }
    if (!admitted(fd)) {
      send_response(fd, refusal(503, refusal_text(503)), false);
      return;
    }
    const std::size_t length = parsed.content_length.value_or(0);
    if (length > limits_.max_body_bytes) {
      send_response(fd, refusal(413, refusal_text(413)), false);
      return;
    }
    // The 100 Continue is sent only while body bytes are still missing from what has already
    // arrived.
    if (parsed.expects_continue && length > buffer.size() && !write_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return;
    const auto body_deadline = Clock::now() + limits_.body_deadline;
    while (buffer.size() < length) {
      if (!read_some(fd, buffer, body_deadline)) {
        if (Clock::now() >= body_deadline) send_response(fd, refusal(408, refusal_text(408)), false);
        return;
      }
    }
    parsed.request.body = buffer.substr(0, length);
    buffer.erase(0, length);
    bool sent = false;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // Once run() is stopping, a request not yet in the handler gets no answer.
      if (stopping_) return;
      answering_.insert(fd);
    }
    {
      // The handler runs without the lock, so connections are served in parallel.
      const HttpResponse response = handler_(parsed.request);
      if (length >= kLargeBody) {
        // What a large request took (its text, what was read from it, what reading it left with
        // the allocator of this thread and of the others) goes back to the system before the
        // answer leaves, so that the caller that has its answer finds the memory returned.
        // (Assigning an empty text would keep the body's room: a swap gives it back.)
        std::string().swap(parsed.request.body);
        // Bytes of a pipelined next request stay in the buffer; only its spare capacity is
        // released.
        buffer.shrink_to_fit();
        ::malloc_trim(0);
      }
      sent = send_response(fd, response, parsed.keep_alive);
    }
    {
      std::lock_guard<std::mutex> hold(mutex_);
      answering_.erase(fd);
      if (stopping_) return;
    }
    // The loop goes on to the next request only after a full answer was sent on a keep-alive
    // connection.
    if (!sent || !parsed.keep_alive) return;
  }
}

}  // namespace valmora::host
