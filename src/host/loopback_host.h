#pragma once
// The loopback host: the program without a window, reachable over HTTP on 127.0.0.1 only. It
// stands in for the web view's request channel (tests and browsers drive the program through it):
//
//   GET  /<path>        an embedded interface file (never a file from disk), 404 when not stored
//   POST /ipc/<name>    the request channel: the body is the JSON arguments (empty: none);
//                       200 with the answer's JSON, or 400 with the error value
//
// Every request must carry the token printed at start (header X-Valmora-Token; a page load may
// give it as ?token=, which also sets a cookie for the page's own files; /ipc accepts only the
// header) and a Host of 127.0.0.1:PORT or localhost:PORT, and any Origin must be the host's own;
// otherwise 403 before anything else, and the connection is closed without reading the body. No
// CORS headers are ever sent. A request's line and headers must arrive within 5 seconds, each line
// within 8 KiB and all of them within 64 KiB, and its body within 16 MiB (http_server.h); each
// connection has its own thread, so slow callers never hold up the interface's calls.
#include <optional>
#include <string>
#include <string_view>

namespace valmora::host {

// The checks every request passes before it is routed.
struct RequestCheck {
  std::string_view path;
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> token_header;
  std::optional<std::string_view> token_query;
  std::optional<std::string_view> cookie_header;
};

// Whether a request may go on: the right Host, no foreign Origin, and the token where it is due.
[[nodiscard]] bool request_allowed(const RequestCheck& request, std::string_view token, int port);

// The content security policy of the pages served on `origin` ("http://127.0.0.1:PORT").
[[nodiscard]] std::string content_security_policy(std::string_view origin);

// The value of the --port option (0 when absent), or nothing when it is not a port number.
[[nodiscard]] std::optional<int> port_option(int argc, char** argv);

}  // namespace valmora::host
