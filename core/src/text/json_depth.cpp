/*
 * Measures how deeply JSON arrays and objects nest, on a parsed value or on raw text, and parses
 * stored text only when it nests within kMaxKeptJsonDepth.
 */
#include "core/src/text/json_depth.h"

#include <utility>
#include <vector>

namespace valmora::text {

bool json_deeper_than(const nlohmann::json& value, std::size_t limit) {
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    // Each array or object is one level: with limit 1, [1] passes, while [[1]] fails at its inner
    // array.
    if (depth + 1 > limit) return true;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

bool json_text_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so \" does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

nlohmann::json parse_stored_json(std::string_view text) {
  // Text nested too deeply is not parsed; with exceptions off, a syntax error also yields
  // discarded.
  if (json_text_deeper_than(text, kMaxKeptJsonDepth)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace valmora::text
