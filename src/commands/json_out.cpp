#include "src/commands/json_out.h"

#include <cstdint>
#include <vector>

#include "core/src/error/app_error.h"
#include "src/commands/args.h"

namespace valmora::commands {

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

json to_json_path(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (!is_valid_utf8(text)) {
    throw invalid_input(std::string(kInvalidArgsPrefix) + "path contains invalid UTF-8 characters");
  }
  return json(text);
}

namespace {

// The subtype of the binary value that carries a written answer.
constexpr std::uint64_t kWrittenAnswer = 0x4A534F4E;  // "JSON"

}  // namespace

std::string answer_text(const json& value) {
  if (value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kWrittenAnswer) {
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
  }
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json written_answer(std::string text) {
  return json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kWrittenAnswer);
}

json answer_value(json value) {
  if (value.is_binary()) return json::parse(answer_text(value));
  return value;
}

void append_json_string(std::string& out, std::string_view text) {
  out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace valmora::commands
