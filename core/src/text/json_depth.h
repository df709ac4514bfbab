#pragma once
// How deeply a JSON value nests. Values kept as the user gave them (saved filters and the like)
// are refused beyond kMaxKeptJsonDepth levels, so that writing, copying or reading them back never
// recurses without bound.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace valmora::text {

// Most levels of objects and arrays in a value kept as given; a scalar is level 0, {} is level 1.
inline constexpr std::size_t kMaxKeptJsonDepth = 64;

// True when `value` holds objects or arrays nested more than `limit` levels. Walks the value
// without recursion, so any depth is safe to ask about.
[[nodiscard]] bool json_deeper_than(const nlohmann::json& value, std::size_t limit);

// True when the JSON text `text` opens objects or arrays more than `limit` levels deep (brackets
// inside strings do not count). A single pass over the text, without parsing it.
[[nodiscard]] bool json_text_deeper_than(std::string_view text, std::size_t limit);

// Parses JSON text read back from storage (a backup may hold anything): the value, or a
// discarded value (is_discarded()) when the text is not JSON or nests more than
// kMaxKeptJsonDepth levels, so that no later copy or writing of it recurses without bound.
[[nodiscard]] nlohmann::json parse_stored_json(std::string_view text);

}  // namespace valmora::text
