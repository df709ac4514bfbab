/*
 * Checks UTF-8 by hand and writes a string as a JSON literal. When the text is well-formed and
 * needs no escaping, its bytes are copied between quotes. Any other text is left to nlohmann's
 * dump, which escapes it and writes U+FFFD in place of bad bytes.
 */
#include "core/src/text/json_text.h"

#include <algorithm>
#include <cstddef>

#include <nlohmann/json.hpp>

namespace valmora::text {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // All continuation bytes must lie inside the text, so a sequence cut off at the end is
    // ill-formed.
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

void append_json_string(std::string& out, std::string_view text) {
  // Valid UTF-8 with nothing to escape is written as it stands, as dump writes it.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
  if (plain && is_valid_utf8(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  // With ensure_ascii false, non-ASCII characters stay raw UTF-8, and the replace handler writes
  // U+FFFD for bad bytes instead of throwing.
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace valmora::text
