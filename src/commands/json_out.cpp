#include "src/commands/json_out.h"

#include <algorithm>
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

// A written answer is the pair [marker, text]: the marker a binary value of this subtype, which
// no answer of the domain holds, and the text a JSON string, so that it moves without a copy.
constexpr std::uint64_t kWrittenAnswer = 0x4A534F4E;  // "JSON"

bool is_written_answer(const json& value) {
  if (!value.is_array() || value.size() != 2 || !value[1].is_string()) return false;
  const auto& marker = value[0];
  return marker.is_binary() && marker.get_binary().has_subtype() && marker.get_binary().subtype() == kWrittenAnswer;
}

}  // namespace

std::string answer_text(const json& value) {
  if (is_written_answer(value)) return value[1].get<std::string>();
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string answer_text(json&& value) {
  if (is_written_answer(value)) return std::move(value[1].get_ref<std::string&>());
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json written_answer(std::string text) {
  json out = json::array();
  out.push_back(json::binary({}, kWrittenAnswer));
  out.push_back(json(std::move(text)));
  return out;
}

json answer_value(json value) {
  if (is_written_answer(value)) return json::parse(answer_text(std::move(value)));
  return value;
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
  out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace valmora::commands
