#pragma once
// The web view's own origin, "valmora://app", and what it answers: the embedded interface files,
// decompressed, with their content type and the content security policy; anything else is not
// found. The page and every file it loads live under this origin and nowhere else.
#include <optional>
#include <string>
#include <string_view>

#include "src/shell/base/app_config.h"

namespace valmora::shell {

inline constexpr std::string_view kScheme = "valmora";
inline constexpr std::string_view kOrigin = "valmora://app";

// The address of an embedded page: "valmora://app/" + page.
[[nodiscard]] std::string own_page_uri(std::string_view page);

// The path ("/index.html") of an address under our origin, without query or fragment; nothing for
// any other address (another scheme, another host, a port or user part, a malformed address).
[[nodiscard]] std::optional<std::string> own_path(std::string_view uri);

struct SchemeResponse {
  int status = 200;
  std::string reason;        // "OK", "Not Found", ...
  std::string content_type;  // with charset for text
  std::string body;
  std::string content_security_policy;  // sent with every answer
};

// The answer for `path` of our origin: 200 with the decompressed file, 404 when the table has no
// such file, 500 when its stored bytes are damaged.
[[nodiscard]] SchemeResponse serve_embedded(const AppConfig& config, std::string_view path);

// The answer for any address the web view asks of our scheme: serve_embedded for our origin's
// paths, not found for everything else (another host under the scheme included).
[[nodiscard]] SchemeResponse answer_for_uri(const AppConfig& config, std::string_view uri);

// The content type for a file name by its extension (used when the table gives none).
[[nodiscard]] std::string_view content_type_for(std::string_view path);

}  // namespace valmora::shell
