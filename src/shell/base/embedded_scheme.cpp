/*
 * Serves the embedded interface files to the web view under the app's own origin: a URI is cut to
 * its path, the file is looked up and decompressed, and every answer carries the config's content
 * security policy. Unknown paths get 404, and a file that fails to decompress gets 500.
 */
#include "src/shell/base/embedded_scheme.h"

#include <algorithm>
#include <array>
#include <utility>

namespace valmora::shell {

std::string own_page_uri(std::string_view page) {
  std::string uri(kOrigin);
  uri += '/';
  uri += page;
  return uri;
}

std::optional<std::string> own_path(std::string_view uri) {
  if (!uri.starts_with(kOrigin)) return std::nullopt;
  std::string_view rest = uri.substr(kOrigin.size());
  // The origin must end here: only '/', '?', '#' or nothing may follow it, so the origin followed
  // by a longer host name is refused.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  // Query and fragment are dropped: the origin plus "/app.js?v=2#x" gives "/app.js", and the bare
  // origin gives "/".
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty()) return std::string("/");
  return std::string(rest);
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // The first suffix that matches wins, case-sensitive; "LOGO.PNG" falls to octet-stream.
  for (const auto& [ext, type] : kTypes) {
    if (path.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

namespace {

SchemeResponse not_found(const AppConfig& config) {
  SchemeResponse response;
  response.content_security_policy = std::string(config.content_security_policy);
  response.status = 404;
  response.reason = "Not Found";
  response.content_type = "text/plain; charset=utf-8";
  response.body = "não encontrado";
  return response;
}

}  // namespace

SchemeResponse answer_for_uri(const AppConfig& config, std::string_view uri) {
  const auto path = own_path(uri);
  return path ? serve_embedded(config, *path) : not_found(config);
}

SchemeResponse serve_embedded(const AppConfig& config, std::string_view path) {
  const embedded::EmbeddedFile* file = config.files.find ? config.files.find(path) : nullptr;
  if (file == nullptr) return not_found(config);
  SchemeResponse response;
  response.content_security_policy = std::string(config.content_security_policy);
  auto content = config.files.decompress(*file);
  if (!content) {
    response.status = 500;
    response.reason = "Internal Server Error";
    response.content_type = "text/plain; charset=utf-8";
    response.body = "arquivo do aplicativo danificado";
    return response;
  }
  response.reason = "OK";
  // The stored type wins; otherwise it is guessed from the stored file's path, not from the
  // request.
  response.content_type = std::string(file->content_type.empty() ? content_type_for(file->path) : file->content_type);
  response.body = std::move(*content);
  return response;
}

}  // namespace valmora::shell
